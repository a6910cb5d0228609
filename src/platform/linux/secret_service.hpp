#pragma once

#include <memory>

#include "platform/credential_store.hpp"

namespace tarvo {

// The freedesktop Secret Service (gnome-keyring and others) through libsecret.
std::unique_ptr<SecretBackend> make_secret_service_backend();

}  // namespace tarvo
