#include <csignal>
#include <string>
#include <vector>

#include "quotes/program.h"

int main(int argc, char** argv) {
  // A file-size limit or a closed pipe must fail a write, not kill the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dictumix::quotes::RunQuotesProgram(arguments, {0, 1, 2});
}
