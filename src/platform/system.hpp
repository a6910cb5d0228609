#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace tarvo {

// The user's data folder ($XDG_DATA_HOME, else ~/.local/share); not created here.
Result<std::filesystem::path> user_data_dir();

// The running executable's path as it was started; empty when unknown. Read it before an update replaces
// the file.
std::filesystem::path running_program();

// The folder holding the running executable.
std::filesystem::path executable_dir();

// Bytes from the operating system's cryptographic random generator.
Result<std::vector<unsigned char>> secure_random_bytes(std::size_t count);

// A line in the platform's debug log, shown only when debug logging is switched on for the process.
void debug_log(std::string_view line);

}  // namespace tarvo
