#pragma once
// The process's limit on open descriptors, and how many connections fit under it.
#include <algorithm>
#include <cstddef>

namespace tarvo::http {

void raiseDescriptorLimit();    // the soft limit up to the hard one
std::size_t descriptorLimit();  // the soft limit in force

// Connections that fit under a descriptor limit while the database, served files and logs keep theirs.
constexpr std::size_t connectionCap(std::size_t descriptors) {
  const std::size_t reserve = std::max<std::size_t>(64, descriptors / 8);
  return descriptors > 2 * reserve ? descriptors - reserve : std::max<std::size_t>(descriptors / 2, 1);
}

}  // namespace tarvo::http
