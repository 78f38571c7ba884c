#include <csignal>
#include <string>
#include <vector>

#include "driver/program.h"

int main(int argc, char** argv) {
  // A file-size limit must end a write with "Disk full", not kill the run.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dictumix::RunProgram(arguments, 0, 1);
}
