// Release tool for updates. The signing key is read from the file named by TARVO_SIGNING_KEY_FILE (minisign's
// unencrypted secret-key format), never from the repository.
//
//   tarvo_update_sign keygen SECRET_KEY_FILE PUBLIC_KEY_FILE   a new key pair (the secret file is 0600)
//   tarvo_update_sign pubkey                                    the updater's `pubkey` setting for the key
//   tarvo_update_sign sign FILE SIGNATURE_FILE [--legacy]        a minisign signature ("ED"; "Ed" with
//   --legacy) tarvo_update_sign verify PUBKEY FILE SIGNATURE_FILE          checks a signature as the updater
//   does tarvo_update_sign manifest VERSION PLATFORM URL SIGNATURE_FILE [NOTES]   the update manifest, to
//   stdout
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/minisign_signer.hpp"

namespace {
using namespace tarvo::update;

// Binary mode keeps the bytes that are signed or verified equal to those on disk. An empty file
// gives an empty string; a path that cannot be opened throws.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, const std::string& text, std::filesystem::perms perms) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Set before any text is written, so that a new secret-key file has its narrow mode by the time
  // the key goes into it.
  std::filesystem::permissions(path, perms);
  out << text;
  // Output is buffered, so a full disk may show only at the flush. A stream that had already
  // failed throws here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// An unset variable and an empty one are refused alike. The parser's error becomes an exception,
// so callers get either a checked key or no return at all.
signing::SecretKey release_key() {
  const char* path = std::getenv("TARVO_SIGNING_KEY_FILE");
  if (path == nullptr || *path == '\0') throw std::runtime_error("TARVO_SIGNING_KEY_FILE is not set");
  auto key = signing::parse_secret_key_file(read_file(path));
  if (!key.ok()) throw std::runtime_error(key.error());
  return key.value();
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The clock is read in whole seconds, so the milliseconds in the format are a fixed ".000".
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  return text;
}

// Expects the arguments without the program name. Each branch tests the argument count along with
// the command, so a known command with the wrong count falls through to the usage text and status
// 2; other failures throw, and main turns them into status 1.
int run(const std::vector<std::string>& args) {
  using std::filesystem::perms;
  const auto command = args.empty() ? std::string() : args[0];
  if (command == "keygen" && args.size() == 3) {
    const auto key = signing::generate_key();
    // An existing file at either path is overwritten. The secret key is written first, so if the
    // public file then fails, it can still be rebuilt from the secret one.
    write_file(args[1], signing::secret_key_file(key), perms::owner_read | perms::owner_write);
    write_file(args[2], signing::public_key_file(key),
               perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    return 0;
  }
  if (command == "pubkey" && args.size() == 1) {
    // The two-line key file is encoded as a whole, which gives a single line that fits a setting.
    // Its key line is base64 already, so a reader decodes twice: the setting first, then that
    // line.
    std::cout << signing::encode_base64(signing::public_key_file(release_key())) << '\n';
    return 0;
  }
  if (command == "sign" && (args.size() == 3 || (args.size() == 4 && args[3] == "--legacy"))) {
    // Becomes the signed trusted comment. The file name alone goes in, without its directory:
    // "dist/app.bin" gives "file:app.bin" after the tab.
    const auto comment = "timestamp:" + std::to_string(std::time(nullptr)) +
                         "\tfile:" + std::filesystem::path(args[1]).filename().string();
    // Three arguments mean that --legacy was not given, which selects the prehashed form.
    write_file(args[2], signing::sign_file(release_key(), read_file(args[1]), comment, args.size() == 3),
               perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    return 0;
  }
  if (command == "verify" && args.size() == 4) {
    // Takes the same steps as the updater: decode the setting, parse the key and the signature,
    // then verify. Success prints nothing and shows as status 0.
    auto key_file = decode_base64(args[1]);
    if (!key_file.ok()) throw std::runtime_error("the public key is not base64 text");
    const auto key = parse_public_key(key_file.value());
    const auto signature = parse_signature(read_file(args[3]));
    if (!key.ok()) throw std::runtime_error(key.error());
    if (!signature.ok()) throw std::runtime_error(signature.error());
    const auto verified = verify_signature(key.value(), signature.value(), read_file(args[2]));
    if (!verified.ok()) throw std::runtime_error(verified.error());
    return 0;
  }
  if (command == "manifest" && (args.size() == 5 || args.size() == 6)) {
    // The JSON library turns a braced list into an object when each element is a pair that starts
    // with a string. The extra braces around the platform therefore make an object with one
    // member, named after it. The signature file goes in whole, as base64, and is not parsed here.
    const nlohmann::json manifest{
        {"version", args[1]},
        {"notes", args.size() == 6 ? args[5] : ""},
        {"pub_date", utc_now()},
        {"platforms",
         {{args[2], {{"url", args[3]}, {"signature", signing::encode_base64(read_file(args[4]))}}}}}};
    std::cout << manifest.dump(2) << '\n';
    return 0;
  }
  std::cerr << "usage: tarvo_update_sign keygen SECRET PUBLIC | pubkey | sign FILE SIGNATURE [--legacy] | "
               "verify PUBKEY FILE SIGNATURE | manifest VERSION PLATFORM URL SIGNATURE [NOTES]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& failure) {
    std::cerr << "tarvo_update_sign: " << failure.what() << '\n';
    return 1;
  }
}
