#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/credential_store.hpp"

namespace tarvo::testing {

// A fresh directory per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Secrets in memory; `failure` set makes every call fail with that text, as a locked store would.
struct MemorySecrets : SecretBackend {
  std::map<std::pair<std::string, std::string>, std::string> entries;
  std::optional<std::string> failure;

  Result<std::optional<std::string>> read(const std::string& service, const std::string& account) override {
    if (failure) return fail(*failure);
    auto found = entries.find({service, account});
    if (found == entries.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
  }
  Result<Done> write(const std::string& service, const std::string& account,
                     const std::string& value) override {
    if (failure) return fail(*failure);
    entries[{service, account}] = value;
    return Done{};
  }
  Result<bool> remove(const std::string& service, const std::string& account) override {
    if (failure) return fail(*failure);
    return entries.erase({service, account}) > 0;
  }
};

// A credential store over MemorySecrets that the test can still reach.
struct MemoryCredentials {
  MemorySecrets* secrets;
  CredentialStore store;

  MemoryCredentials() : MemoryCredentials(std::make_unique<MemorySecrets>()) {}

 private:
  explicit MemoryCredentials(std::unique_ptr<MemorySecrets> backend)
      : secrets(backend.get()), store("app.tarvo.desktop", std::move(backend)) {}
};

}  // namespace tarvo::testing
