#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tarvo::update {

struct FetchLimits {
  std::chrono::milliseconds connect{10'000};
  std::chrono::milliseconds total{30'000};  // the whole answer, body included
  std::size_t max_bytes = 64 * 1024;
};

// Update files come over HTTPS; plain HTTP only from this machine (a local test server).
bool allowed_update_url(std::string_view url);

// The body of a GET of `url`. Fails past either deadline, on a status outside 2xx, on a body larger than
// `max_bytes` or shorter than announced, and soon after `cancel` turns true.
Result<std::string> http_get(const std::string& url, const FetchLimits& limits,
                             const std::atomic<bool>& cancel);

}  // namespace tarvo::update
