/*
 * Builds and reads minisign key files and signature files as text in memory, leaving the disk to
 * the caller. A SecretKey comes from generate_key or parse_secret_key_file, and both run
 * sodium_init (the latter through decode_base64) before the key reaches public_key_file or
 * sign_file. The binary bodies are joined from fixed-width parts and written as one base64 line,
 * so widths and order here must match the offsets the parsers cut at.
 */
#include "tools/minisign_signer.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tarvo::update::signing {
namespace {

std::string bytes_of(const auto& array) { return std::string(array.begin(), array.end()); }

// Unkeyed 32-byte BLAKE2b over 2 + 8 + 64 = 74 bytes: algorithm, key id, key. secret_key_file
// stores the sum and parse_secret_key_file recomputes it, so both depend on this exact order.
std::array<std::uint8_t, 32> checksum(const SecretKey& key) {
  const std::string input = "Ed" + bytes_of(key.key_id) + bytes_of(key.key);
  std::array<std::uint8_t, 32> sum{};
  crypto_generichash(sum.data(), sum.size(), reinterpret_cast<const unsigned char*>(input.data()),
                     input.size(), nullptr, 0);
  return sum;
}

std::string detached(const SecretKey& key, std::string_view message) {
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), key.key.data());
  return bytes_of(signature);
}

// Secret-key file: algorithm, key derivation (none), checksum algorithm, salt, two limits, then the key id,
// the key and their checksum.
constexpr std::size_t kSaltAndLimits = 32 + 8 + 8;

}  // namespace

std::string encode_base64(std::string_view bytes) {
  // The macro's length counts the NUL that sodium_bin2base64 writes: 42 bytes give 56 characters,
  // so 57 are reserved.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminator
  return text;
}

SecretKey generate_key() {
  // A repeated call returns 1, so a negative result alone means failure.
  if (sodium_init() < 0) std::abort();
  SecretKey key;
  // Dropped after the call, since the last 32 bytes of the secret key repeat it.
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  crypto_sign_keypair(public_key.data(), key.key.data());
  randombytes_buf(key.key_id.data(), key.key_id.size());
  return key;
}

std::string secret_key_file(const SecretKey& key) {
  // The zero bytes are made by count because a string literal would end at its first NUL. The
  // parts add up to 6 + 48 + 8 + 64 + 32 = 158 bytes, the size the parser insists on.
  const std::string body = std::string("Ed") + std::string(2, '\0') + "B2" +
                           std::string(kSaltAndLimits, '\0') + bytes_of(key.key_id) + bytes_of(key.key) +
                           bytes_of(checksum(key));
  return "untrusted comment: minisign secret key\n" + encode_base64(body) + "\n";
}

Result<SecretKey> parse_secret_key_file(std::string_view text) {
  const auto line_end = text.find('\n');
  if (line_end == std::string_view::npos) return fail("not a minisign secret-key file");
  auto line = text.substr(line_end + 1);
  line = line.substr(0, line.find_first_of("\r\n"));
  auto body = decode_base64(line);
  if (!body.ok() || body.value().size() != 6 + kSaltAndLimits + 8 + 64 + 32) {
    return fail("not a minisign secret-key file");
  }
  const std::string_view bytes = body.value();
  if (bytes.substr(0, 2) != "Ed" || bytes.substr(4, 2) != "B2")
    return fail("not a minisign Ed25519 secret key");
  // The explicit length matters: without it the view would end at the first NUL and be empty, and
  // a two-byte field could never equal it.
  if (bytes.substr(2, 2) != std::string_view("\0\0", 2)) {
    return fail("the secret key is encrypted; give the release tool an unencrypted key (minisign -G -W)");
  }
  SecretKey key;
  // Starts at offset 54, with the id at 0, the key at 8 and the checksum at 72. The exact size
  // check above keeps the copies below in range.
  const auto keynum = bytes.substr(6 + kSaltAndLimits);
  std::copy_n(keynum.begin(), 8, key.key_id.begin());
  std::copy_n(keynum.begin() + 8, 64, key.key.begin());
  if (bytes_of(checksum(key)) != keynum.substr(72)) return fail("the secret key's checksum does not match");
  return key;
}

std::string public_key_file(const SecretKey& key) {
  std::uint64_t id = 0;
  // Reads the id as a little-endian number, so the last byte ends up on top: bytes 01 02 03 04 05
  // 06 07 08 print as 0807060504030201.
  for (int i = 7; i >= 0; --i) id = (id << 8) | key.key_id[i];
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(id));
  const std::string body = "Ed" + bytes_of(key.key_id) + std::string(key.key.begin() + 32, key.key.end());
  return std::string("untrusted comment: minisign public key ") + hex + "\n" + encode_base64(body) + "\n";
}

std::string sign_file(const SecretKey& key, std::string_view file, std::string_view trusted_comment,
                      bool prehashed) {
  std::string message(file);
  if (prehashed) {
    message.assign(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(file.data()), file.size(), nullptr, 0);
  }
  const std::string signature = detached(key, message);
  // Covers the 64 signature bytes and then the comment without its "trusted comment: " prefix,
  // which is what verify_signature rebuilds. The comment must hold no line feed, or the result has
  // more than the four lines parse_signature accepts.
  const std::string global = detached(key, signature + std::string(trusted_comment));
  return "untrusted comment: signature from minisign secret key\n" +
         encode_base64(std::string(prehashed ? "ED" : "Ed") + bytes_of(key.key_id) + signature) +
         "\ntrusted comment: " + std::string(trusted_comment) + "\n" + encode_base64(global) + "\n";
}

}  // namespace tarvo::update::signing
