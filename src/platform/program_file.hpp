#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.hpp"

namespace tarvo {

// Succeeds when this user may replace `program`: its folder takes new files.
Result<Done> check_replaceable(const std::filesystem::path& program);

// Replaces `program` with `contents`, keeping its permissions. Atomic: whoever opens the path finds the old
// file or the whole new one; on failure the old one stays and no partial file is left behind.
Result<Done> replace_program(const std::filesystem::path& program, std::string_view contents);

// Ends this process and starts `program` in its place with the same arguments. Returns only on failure.
Result<Done> restart_program(const std::filesystem::path& program, char** argv);

}  // namespace tarvo
