#include <malloc.h>

#include <string>
#include <vector>

#include "app/commands.hpp"
#include "http/descriptors.hpp"

int main(int argc, char** argv) {
  tarvo::http::raiseDescriptorLimit();  // every connection holds one
  // Document files pass through buffers of megabytes (bodies, database results, answers). Freed memory is
  // kept for the next request instead of going back to the kernel each time, which would cost a page fault
  // per 4 KiB when it is touched again. Without these calls the limits follow each freed buffer's size.
  mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  return tarvo::app::runCommand(std::vector<std::string>(argv + 1, argv + argc));
}
