#pragma once
// Secrets of one installation, access tokens and password hashes.
#include <chrono>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

namespace tarvo::app {

struct Secrets {
  std::string jwtKey;      // HS256 signing key of access tokens
  std::string fileUrlKey;  // HMAC key of signed file addresses
};

// Reads the config file, or generates the secrets and writes the file with mode 0600 when it is missing.
Secrets loadOrCreateSecrets(const std::string& path);
// Fresh random secrets (tests, and servers started without a config file).
Secrets generateSecrets();

struct AccessClaims {
  std::string userId;    // sub
  std::string tenantId;  // tid
  std::string deviceId;  // did
  std::vector<std::string> permissions;
};

class AccessTokens {
 public:
  static constexpr std::chrono::seconds kLifetime{15 * 60};
  explicit AccessTokens(std::string key) : key_{std::move(key)} {}
  std::string issue(const AccessClaims& claims, std::chrono::seconds lifetime = kLifetime) const;
  // The claims of a token signed by us with HS256 and not expired; nullopt otherwise.
  std::optional<AccessClaims> verify(const std::string& token) const;

 private:
  std::string key_;
};

// Argon2id through libsodium. Each hash takes tens of MiB, so at most `concurrency` run at once.
class PasswordHasher {
 public:
  enum class Strength { interactive, minimal /* tests only */ };
  explicit PasswordHasher(Strength strength = Strength::interactive);
  std::string hash(const std::string& password);
  bool verify(const std::string& hash, const std::string& password);

 private:
  unsigned long long ops_;
  std::size_t mem_;
  std::counting_semaphore<64> slots_;
};

}  // namespace tarvo::app
