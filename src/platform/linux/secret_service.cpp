/*
 * Keeps credentials in the Secret Service through libsecret's blocking calls, so each call holds
 * its thread until the service answers. Entries are found by schema, service and account together.
 * The backend has no state of its own, and each method turns a GError into the program's error
 * type and releases what libsecret gave it.
 */
#include "platform/credential_store.hpp"

#include <libsecret/secret.h>

#include <algorithm>
#include <string>

namespace tarvo {
namespace {

const SecretSchema* schema() {
  // The name and attributes are part of how stored entries are matched: changing them would hide
  // the entries users already have. The null name ends the attribute list.
  static const SecretSchema kSchema = {
      "app.tarvo.desktop.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return &kSchema;
}

// GLib's validator refuses NUL bytes, which are valid text here.
bool is_utf8(std::string text) {
  // Works on a copy, and swaps one byte for one byte, so the verdict on the rest of the text is
  // unaffected.
  std::replace(text.begin(), text.end(), '\0', ' ');
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// Takes ownership of a GError and turns it into our error text.
Error take_error(GError* error) {
  // The message belongs to the GError, so it is copied before the error is freed.
  Error result = fail(error->message ? error->message : "unknown Secret Service error");
  g_error_free(error);
  return result;
}

class SecretServiceBackend : public SecretBackend {
 public:
  Result<std::optional<std::string>> read(const std::string& service, const std::string& account) override {
    GError* error = nullptr;
    SecretValue* secret = secret_password_lookup_binary_sync(
        schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    // A null secret comes back both on failure and when nothing is stored; only the error tells
    // them apart, so it is tested first.
    if (error) return take_error(error);
    if (!secret) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(secret, &length);
    // Copied by length, which keeps NUL bytes, and before the unref that may free the buffer.
    std::string value(bytes, length);
    secret_value_unref(secret);
    if (!is_utf8(value)) {
      return fail("the stored secret is not valid UTF-8 text");
    }
    return std::optional<std::string>(std::move(value));
  }

  Result<Done> write(const std::string& service, const std::string& account,
                     const std::string& value) override {
    GError* error = nullptr;
    const std::string label = "Tarvo: " + account;
    SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
    // An entry with the same service and account is updated, not duplicated. The label is only for
    // display and plays no part in lookups.
    secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret, nullptr,
                                      &error, "service", service.c_str(), "account", account.c_str(),
                                      nullptr);
    // Released before the error test so that both outcomes free it.
    secret_value_unref(secret);
    if (error) return take_error(error);
    return Done{};
  }

  Result<bool> remove(const std::string& service, const std::string& account) override {
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(),
                                                        "account", account.c_str(), nullptr);
    // FALSE alone is ambiguous: it means either a failure or no matching entry.
    if (error) return take_error(error);
    return removed == TRUE;
  }
};

}  // namespace

std::unique_ptr<SecretBackend> make_system_secret_backend() {
  return std::make_unique<SecretServiceBackend>();
}

}  // namespace tarvo
