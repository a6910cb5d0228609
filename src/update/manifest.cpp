/*
 * Turns the manifest's JSON text into a Manifest, or into an error message for the first thing
 * found wrong. parse_manifest checks the top-level members through text_member, then hands the
 * entry of the requested platform to parse_package, which also decodes and parses its signature.
 * The signature is only taken apart here; whether it fits the package is decided by
 * verify_signature once the file has been downloaded.
 */
#include "update/manifest.hpp"

#include <nlohmann/json.hpp>

namespace tarvo::update {
namespace {
using nlohmann::json;

// A member that must be a string, or may be absent when `required` is false.
Result<std::string> text_member(const json& object, const char* name, bool required) {
  const auto found = object.find(name);
  // An absent optional member reads as an empty string. One that is present with another type,
  // null included, is still an error below.
  if (found == object.end() && !required) return std::string();
  if (found == object.end() || !found->is_string()) {
    return fail(std::string("the update manifest has no text `") + name + "`");
  }
  return found->get<std::string>();
}

Result<Package> parse_package(const std::string& platform, const json& entry) {
  if (!entry.is_object()) return fail("the update manifest's platform " + platform + " is not an object");
  auto url = text_member(entry, "url", true);
  auto signature_text = text_member(entry, "signature", true);
  if (!url.ok()) return fail(url.error());
  if (!signature_text.ok()) return fail(signature_text.error());
  // The outer base64 wraps the whole signature file; parse_signature then decodes the two base64
  // lines inside it.
  auto file = decode_base64(signature_text.value());
  if (!file.ok()) return fail("the update signature for " + platform + " is not base64 text");
  auto signature = parse_signature(file.value());
  if (!signature.ok()) return fail(signature.error());
  return Package{url.value(), signature.value()};
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view json_text, std::string_view platform) {
  // With exceptions turned off, broken JSON gives a discarded value, which is not an object and so
  // fails the next test.
  const json document = json::parse(json_text, nullptr, false);
  if (!document.is_object()) return fail("the update manifest is not a JSON object");
  Manifest manifest;
  auto version = text_member(document, "version", true);
  auto notes = text_member(document, "notes", false);
  auto date = text_member(document, "pub_date", false);
  // The first failure wins, in the order version, notes, date. The value() calls below rely on
  // this check.
  for (const auto* member : {&version, &notes, &date}) {
    if (!member->ok()) return fail(member->error());
  }
  const auto parsed = parse_version(version.value());
  if (!parsed) return fail("the update manifest's version " + version.value() + " is not a semantic version");
  manifest.version_text = version.value();
  manifest.version = *parsed;
  manifest.notes = notes.value();
  manifest.pub_date = date.value();
  const auto platforms = document.find("platforms");
  if (platforms == document.end() || !platforms->is_object()) {
    return fail("the update manifest has no `platforms` object");
  }
  // A missing platform is no error here: package stays empty, and UpdateService::check complains
  // about it only when the version is newer.
  if (const auto entry = platforms->find(platform); entry != platforms->end()) {
    auto package = parse_package(std::string(platform), *entry);
    if (!package.ok()) return fail(package.error());
    manifest.package = std::move(package.value());
  }
  return manifest;
}

// Fixed when the program is compiled. The text must equal the platform name given to the manifest,
// since the lookup compares whole keys.
std::string_view current_platform() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#else
  return "unknown";
#endif
}

}  // namespace tarvo::update
