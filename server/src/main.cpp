#include <string>
#include <vector>

#include "app/commands.hpp"
#include "http/descriptors.hpp"

int main(int argc, char** argv) {
  tarvo::http::raiseDescriptorLimit();  // every connection holds one
  return tarvo::app::runCommand(std::vector<std::string>(argv + 1, argv + argc));
}
