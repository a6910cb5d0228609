#pragma once
// Secrets of one installation, access tokens and password hashes.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/work_pool.hpp"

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
  std::string sessionId{};  // sid: the sign-in on the device that the token belongs to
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

// Argon2id through libsodium, on a small pool of threads of its own (each hash takes tens of MiB and tens of
// milliseconds of one processor). A caller first takes a place on the pool; when every place is taken the
// server is busy and the caller is refused at once with the 429 envelope.
struct HashPoolSize {
  std::size_t threads = 1;
  std::size_t capacity = 2;  // jobs admitted at once, running or waiting: the request workers they may hold
};

class PasswordHasher {
 public:
  enum class Strength { interactive, minimal /* tests only */ };
  explicit PasswordHasher(Strength strength = Strength::interactive, HashPoolSize pool = {});

  class Slot {
   public:
    std::string hash(const std::string& password);
    // True when `hash` is present and matches; without a hash the check costs the same time and fails.
    bool verify(const std::optional<std::string>& hash, const std::string& password);

   private:
    friend class PasswordHasher;
    Slot(PasswordHasher& owner, WorkPool::Ticket ticket) : owner_{owner}, ticket_{std::move(ticket)} {}
    PasswordHasher& owner_;
    WorkPool::Ticket ticket_;
  };
  // Throws ApiError 429 when the pool is full.
  Slot reserve();
  // The same refusal without taking a place: a cheap look before the work that leads to reserve().
  void refuseWhenFull() const;

  std::string hash(const std::string& password) { return reserve().hash(password); }
  bool verify(const std::string& hash, const std::string& password) {
    return reserve().verify(hash, password);
  }

 private:
  std::string hashNow(const std::string& password) const;
  const std::string& decoy();

  unsigned long long ops_;
  std::size_t mem_;
  std::once_flag decoyOnce_;
  std::string decoy_;
  WorkPool pool_;
};

}  // namespace tarvo::app
