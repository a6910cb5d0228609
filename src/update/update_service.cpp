/*
 * Runs an update in two steps: check fetches the manifest and may record an offer in pending_, and
 * download_and_install fetches, verifies and installs that offer. Both hold running_ from start to
 * finish, downloads included, so they never overlap and pending_ cannot change under an install.
 * Both pass cancelled_ to http_get, which ends a download early once it is true.
 */
#include "update/update_service.hpp"

namespace tarvo::update {
namespace {

// The setting is the base64 text of a whole public-key file, so the decoded text still goes
// through the file parser.
Result<PublicKey> public_key(const std::string& setting) {
  if (setting.empty()) return fail("no update key is configured");
  const auto key_file = decode_base64(setting);
  if (!key_file.ok()) return fail("the update key is not base64 text");
  return parse_public_key(key_file.value());
}

}  // namespace

UpdateService::UpdateService(UpdateSettings settings, ProgramFile program_file)
    : settings_(std::move(settings)), program_file_(std::move(program_file)) {}

Result<std::optional<UpdateOffer>> UpdateService::check() {
  const std::lock_guard lock(running_);
  const auto running = parse_version(settings_.running_version);
  if (!running)
    return fail("the running version " + settings_.running_version + " is not a semantic version");
  // The key itself is not used here; a missing or broken one is reported before any request is
  // made.
  if (auto key = public_key(settings_.pubkey); !key.ok()) return fail(key.error());
  auto text = http_get(settings_.endpoint, settings_.manifest_limits, cancelled_);
  if (!text.ok()) return fail(text.error());
  auto manifest = parse_manifest(text.value(), settings_.platform);
  if (!manifest.ok()) return fail(manifest.error());
  // An equal or older version is a success with no offer. It comes before the package test, so a
  // release without a build for this platform is an error only when it is newer.
  if (compare_versions(manifest.value().version, *running) <= 0) return std::optional<UpdateOffer>();
  if (!manifest.value().package) return fail("the update has no package for " + settings_.platform);
  // An update this user cannot install is not offered.
  if (auto replaceable = program_file_.check_replaceable(settings_.program); !replaceable.ok()) {
    return fail(replaceable.error());
  }
  // Reached only when every check has passed; an earlier return leaves pending_ as it was.
  pending_ = Pending{manifest.value().version_text, *manifest.value().package};
  return std::optional<UpdateOffer>(
      UpdateOffer{manifest.value().version_text, manifest.value().notes, manifest.value().pub_date});
}

Result<Done> UpdateService::download_and_install(std::string_view version) {
  const std::lock_guard lock(running_);
  // The caller must name the version that was offered, so a later check that found another one
  // cannot change what gets installed.
  if (!pending_ || pending_->version != version) {
    return fail("no update to version " + std::string(version) + " was offered");
  }
  const auto key = public_key(settings_.pubkey);
  if (!key.ok()) return fail(key.error());
  auto package = http_get(pending_->package.url, settings_.package_limits, cancelled_);
  if (!package.ok()) return fail(package.error());
  // Must come before replace. The signature is the one kept with the offer, and the same bytes in
  // memory are verified and then installed.
  if (auto verified = verify_signature(key.value(), pending_->package.signature, package.value());
      !verified.ok()) {
    return fail(verified.error());
  }
  return program_file_.replace(settings_.program, package.value());
}

}  // namespace tarvo::update
