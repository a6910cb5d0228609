#pragma once
// The command-line commands of tarvo-server.
#include <string>
#include <vector>

namespace tarvo::app {

// Runs `tarvo-server ARGS...`; returns the process exit code.
int runCommand(const std::vector<std::string>& args);

}  // namespace tarvo::app
