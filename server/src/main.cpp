/*
 * After two setup calls, hands the arguments minus the program name to runCommand; its result
 * becomes the exit status.
 */
#include <string>
#include <vector>

#include "app/commands.hpp"
#include "http/descriptors.hpp"
#include "util/util.hpp"

int main(int argc, char** argv) {
  tarvo::http::raiseDescriptorLimit();  // every connection holds one
  tarvo::util::keepFreedMemory();
  return tarvo::app::runCommand(std::vector<std::string>(argv + 1, argv + argc));
}
