#pragma once

#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "update/minisign.hpp"

// The release side of the minisign formats: keys and signatures, for the release tool and the tests.
namespace tarvo::update::signing {

struct SecretKey {
  KeyId key_id{};
  std::array<std::uint8_t, 64> key{};  // libsodium's Ed25519 secret key: seed, then public key
};

SecretKey generate_key();

// minisign's unencrypted secret-key file (what `minisign -G -W` writes), and its reading.
std::string secret_key_file(const SecretKey& key);
Result<SecretKey> parse_secret_key_file(std::string_view text);

std::string public_key_file(const SecretKey& key);

// A signature file of `file`: over its BLAKE2b-512 hash when `prehashed`, over the file itself otherwise.
std::string sign_file(const SecretKey& key, std::string_view file, std::string_view trusted_comment,
                      bool prehashed = true);

std::string encode_base64(std::string_view bytes);

}  // namespace tarvo::update::signing
