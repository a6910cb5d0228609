#pragma once

namespace tarvo {

// Names the application-data directory and the credential-store service as well.
inline constexpr const char* kAppIdentifier = "app.tarvo.desktop";
inline constexpr const char* kProductName = "Tarvo";
inline constexpr const char* kVersion = "0.1.0";

}  // namespace tarvo
