/*
 * Parses minisign public keys and signatures and checks a file against them. Both parsers split
 * the text into lines, decode the base64 ones and compare exact sizes before copying fields out by
 * offset. verify_signature takes the parsed results and needs both of its signature checks to
 * pass, first the file and then the trusted comment. Decoding and verifying each start libsodium
 * themselves, so callers need no setup.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace tarvo::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// parse_signature refuses longer text, while parse_public_key looks at no more than this many
// leading bytes.
constexpr std::size_t kMaxFileText = 8192;

// Lines without their ends; a final line end is optional.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b", but a
  // blank line counts as an empty entry, so it changes the line counts that the parsers test.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Copies N bytes without looking at the length of `bytes`, so callers check sizes first.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::string_view bytes) {
  std::copy_n(bytes.begin(), N, out.begin());
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  if (sodium_init() < 0) return fail("the cryptographic library could not start");
  // Large enough for any input: 56 characters reserve 45 bytes for at most 42, and the 3 extra
  // cover a length that is not a multiple of 4.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Because `end` is passed, libsodium reports success even when it stops at a character it does
  // not know. Comparing `end` with the end of the text is what rejects trailing rubbish, such as a
  // space after the padding.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail("not valid base64");
  }
  bytes.resize(length);
  return bytes;
}

Result<PublicKey> parse_public_key(std::string_view file_text) {
  const auto lines = lines_of(file_text.substr(0, kMaxFileText));
  if (lines.size() != 2 || !starts_with(lines[0], kUntrusted)) {
    return fail("the update key is not a minisign public key");
  }
  auto bytes = decode_base64(lines[1]);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, which is what the
  // copies below depend on.
  if (!bytes.ok() || bytes.value().size() != 42 || !starts_with(bytes.value(), "Ed")) {
    return fail("the update key is not a minisign Ed25519 public key");
  }
  PublicKey key;
  copy_into(key.key_id, std::string_view(bytes.value()).substr(2, 8));
  copy_into(key.key, std::string_view(bytes.value()).substr(10));
  return key;
}

Result<Signature> parse_signature(std::string_view file_text) {
  if (file_text.size() > kMaxFileText) return fail("the update signature is too long");
  const auto lines = lines_of(file_text);
  if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted)) {
    return fail("the update signature is not a minisign signature");
  }
  auto main = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  // The signature line holds 2 + 8 + 64 = 74 bytes, the global one a bare 64-byte signature.
  if (!main.ok() || main.value().size() != 74 || !global.ok() || global.value().size() != 64) {
    return fail("the update signature is not a minisign signature");
  }
  const std::string_view algorithm = std::string_view(main.value()).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return fail("the update signature uses an unknown algorithm");
  Signature signature;
  // The two names differ only in the case of the second letter, so this comparison must stay
  // case-sensitive.
  signature.prehashed = algorithm == "ED";
  copy_into(signature.key_id, std::string_view(main.value()).substr(2, 8));
  copy_into(signature.signature, std::string_view(main.value()).substr(10));
  // The prefix is cut off because the global signature does not cover it; keeping it would make
  // verification fail.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_into(signature.global_signature, global.value());
  return signature;
}

Result<Done> verify_signature(const PublicKey& key, const Signature& signature, std::string_view file) {
  if (sodium_init() < 0) return fail("the cryptographic library could not start");
  // Gives a clearer error when the keys differ. Neither signature covers the id, so a match proves
  // nothing and the checks below decide.
  if (signature.key_id != key.key_id) return fail("the update was signed with another key");
  auto message = reinterpret_cast<const unsigned char*>(file.data());
  std::size_t length = file.size();
  // Declared outside the branch because `message` may point into it until the check below has run.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  if (signature.prehashed) {
    crypto_generichash(hash.data(), hash.size(), message, length, nullptr, 0);
    message = hash.data();
    length = hash.size();
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message, length, key.key.data()) != 0) {
    return fail("the update's signature does not match the downloaded file");
  }
  // Rebuilds the signed bytes, the 64-byte signature and then the comment. This ties the comment
  // to this signature, so an edited comment, or one taken from another signature, fails.
  std::string global(signature.signature.begin(), signature.signature.end());
  global += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                                  key.key.data()) != 0) {
    return fail("the update signature's trusted comment does not verify");
  }
  return Done{};
}

}  // namespace tarvo::update
