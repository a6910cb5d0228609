#pragma once
// Signatures of the file addresses the server hands out: an HMAC-SHA256 over method, office, storage key and
// expiry, so an address works for one method on one object until it expires, and for nothing else.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::files {

class UrlSigner {
 public:
  // The key is the installation's secret; it is never logged.
  explicit UrlSigner(std::string key);

  // Lower-case hex.
  std::string sign(std::string_view method, std::string_view tenantId, std::string_view key,
                   std::int64_t expires) const;
  // Compares in constant time.
  bool verify(std::string_view method, std::string_view tenantId, std::string_view key, std::int64_t expires,
              std::string_view signature) const;

 private:
  std::string key_;
};

}  // namespace tarvo::files
