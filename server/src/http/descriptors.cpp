/*
 * Reads and raises the process's soft descriptor limit through getrlimit and setrlimit.
 */
#include "http/descriptors.hpp"

#include <sys/resource.h>

#include <limits>

namespace tarvo::http {
namespace {

// Unlimited or oversized values become the largest size_t.
std::size_t asSize(rlim_t value) {
  return value == RLIM_INFINITY || value > std::numeric_limits<std::size_t>::max()
             ? std::numeric_limits<std::size_t>::max()
             : static_cast<std::size_t>(value);
}

}  // namespace

void raiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);  // on failure the old limit stands; the connection cap follows it
}

std::size_t descriptorLimit() {
  rlimit limit{};
  // If the query fails, 1024 is assumed, for which connectionCap gives 1024 - 128 = 896.
  return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? asSize(limit.rlim_cur) : 1024;
}

}  // namespace tarvo::http
