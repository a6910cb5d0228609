#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"

// The minisign formats: a public key (algorithm, key id, Ed25519 key) and a signature file of four lines:
// the untrusted comment, the signature of the file ("Ed") or of its BLAKE2b-512 hash ("ED"), the trusted
// comment, and the global signature over the signature followed by the trusted comment.
namespace tarvo::update {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signature covers the file's BLAKE2b-512 hash
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The text of a public-key file (comment line and key line).
Result<PublicKey> parse_public_key(std::string_view file_text);
// The text of a signature file.
Result<Signature> parse_signature(std::string_view file_text);

// Standard base64, as the update settings carry the key file and the manifest carries the signature file.
Result<std::string> decode_base64(std::string_view text);

// Succeeds only when `file` is signed by `key`, and its trusted comment is the one signed with it.
Result<Done> verify_signature(const PublicKey& key, const Signature& signature, std::string_view file);

}  // namespace tarvo::update
