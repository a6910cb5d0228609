#include "files/signed_urls.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace tarvo::files {

UrlSigner::UrlSigner(std::string key) : key_{std::move(key)} {
  if (key_.size() < 32) throw std::invalid_argument("the file address key needs at least 32 characters");
}

std::string UrlSigner::sign(std::string_view method, std::string_view tenantId, std::string_view key,
                            std::int64_t expires) const {
  // The parts hold no line break (a method, ids, a key of safe characters, digits), so the joined text is
  // unambiguous.
  const std::string message = std::string{method} + "\n" + std::string{tenantId} + "\n" + std::string{key} +
                              "\n" + std::to_string(expires);
  crypto_auth_hmacsha256_state state;
  std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key_.data()), key_.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                message.size());
  crypto_auth_hmacsha256_final(&state, mac.data());
  std::string hex(mac.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), mac.data(), mac.size());
  hex.pop_back();
  return hex;
}

bool UrlSigner::verify(std::string_view method, std::string_view tenantId, std::string_view key,
                       std::int64_t expires, std::string_view signature) const {
  const std::string expected = sign(method, tenantId, key, expires);
  // The length is public; only the contents are compared in constant time.
  return signature.size() == expected.size() &&
         sodium_memcmp(expected.data(), signature.data(), expected.size()) == 0;
}

}  // namespace tarvo::files
