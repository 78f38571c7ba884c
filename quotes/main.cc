#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "quotes/program.h"
#include "quotes/quote_file_writer.h"

int main(int argc, char** argv) {
  // A file-size limit or a closed pipe must fail a write, not kill the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dictumix::quotes::RunQuotesProgram(arguments, {0, 1, 2});
  } catch (const std::bad_alloc&) {
    // Every file being made was given up on the way here, so a named quote
    // file is as it was. The message takes no memory.
    dictumix::quotes::WriteAll(2, "dictumix-quotes: out of memory\n");
    return dictumix::quotes::kExitFailed;
  }
}
