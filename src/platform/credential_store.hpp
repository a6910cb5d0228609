#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/result.hpp"

namespace tarvo {

// One operating-system secret store, addressed by service and account. "Nothing stored" is not an error.
class SecretBackend {
 public:
  virtual ~SecretBackend() = default;
  virtual Result<std::optional<std::string>> read(const std::string& service, const std::string& account) = 0;
  virtual Result<Done> write(const std::string& service, const std::string& account,
                             const std::string& value) = 0;
  // true when an entry was removed, false when there was none.
  virtual Result<bool> remove(const std::string& service, const std::string& account) = 0;
};

// The operating system's secret store (on Linux the freedesktop Secret Service, through libsecret).
std::unique_ptr<SecretBackend> make_system_secret_backend();

// The credential store as the host uses it: one service, and the size limits of the Windows credential
// store (which the data may move to) applied whatever the backend.
class CredentialStore {
 public:
  static constexpr std::size_t kMaxAccountBytes = 513;
  static constexpr std::size_t kMaxValueUtf16Units = 1280;

  CredentialStore(std::string service, std::unique_ptr<SecretBackend> backend);

  Result<std::optional<std::string>> get(const std::string& account);
  Result<Done> set(const std::string& account, const std::string& value);
  // Removing an account that holds nothing succeeds.
  Result<Done> remove(const std::string& account);

 private:
  std::string service_;
  std::unique_ptr<SecretBackend> backend_;
};

// Number of UTF-16 code units the UTF-8 text takes (malformed bytes count as one unit each).
std::size_t utf16_length(const std::string& utf8);

}  // namespace tarvo
