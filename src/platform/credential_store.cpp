/*
 * Puts size limits in front of a secret backend. Each call checks the account first, set also
 * measures the value, and only then does the backend see the request, under the store's one
 * service name. A refused call leaves the backend untouched, and a backend error comes back to the
 * caller.
 */
#include "platform/credential_store.hpp"

#include <optional>

namespace tarvo {
namespace {

std::optional<Error> check_account(const std::string& account) {
  if (account.size() > CredentialStore::kMaxAccountBytes) {
    return fail("Attribute 'account' is longer than the platform limit of " +
                std::to_string(CredentialStore::kMaxAccountBytes) + " bytes");
  }
  return std::nullopt;
}

}  // namespace

std::size_t utf16_length(const std::string& utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t width = lead < 0x80         ? 1
                        : lead >> 5 == 0x6  ? 2
                        : lead >> 4 == 0xE  ? 3
                        : lead >> 3 == 0x1E ? 4
                                            : 1;
    // A sequence cut off by the end of the text is counted byte by byte: E2 82 gives 2 units,
    // while the whole E2 82 AC gives 1.
    if (i + width > utf8.size()) width = 1;
    // Four bytes encode a character above U+FFFF, which UTF-16 writes as a surrogate pair, so 640
    // of them fill the limit of 1280 units.
    units += width == 4 ? 2 : 1;
    i += width;
  }
  return units;
}

CredentialStore::CredentialStore(std::string service, std::unique_ptr<SecretBackend> backend)
    : service_(std::move(service)), backend_(std::move(backend)) {}

Result<std::optional<std::string>> CredentialStore::get(const std::string& account) {
  if (auto error = check_account(account)) return *error;
  return backend_->read(service_, account);
}

Result<Done> CredentialStore::set(const std::string& account, const std::string& value) {
  if (auto error = check_account(account)) return *error;
  if (utf16_length(value) > kMaxValueUtf16Units) {
    return fail("Attribute 'password' is longer than the platform limit of " +
                std::to_string(kMaxValueUtf16Units * 2) + " bytes (" + std::to_string(kMaxValueUtf16Units) +
                " UTF-16 code units)");
  }
  return backend_->write(service_, account, value);
}

Result<Done> CredentialStore::remove(const std::string& account) {
  if (auto error = check_account(account)) return *error;
  auto removed = backend_->remove(service_, account);
  // Only an error matters here; the backend's false for "no entry" is dropped and becomes success.
  if (!removed.ok()) return fail(removed.error());
  return Done{};
}

}  // namespace tarvo
