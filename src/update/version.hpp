#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::update {

// A semantic version: major.minor.patch, an optional pre-release and build metadata (ignored in order).
struct Version {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
};

// Null when `text` is not a semantic version.
std::optional<Version> parse_version(std::string_view text);

// Negative, zero or positive as `a` precedes, equals or follows `b` in semantic-version order.
int compare_versions(const Version& a, const Version& b);

}  // namespace tarvo::update
