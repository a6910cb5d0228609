#include <cstdio>

int main() {
  std::fputs("tarvo: the desktop host is not built yet\n", stderr);
  return 1;
}
