#ifndef DICTUMIX_QUOTES_PROGRAM_H_
#define DICTUMIX_QUOTES_PROGRAM_H_

#include <string>
#include <vector>

namespace dictumix::quotes {

// The program's name, which leads every message on the standard error.
inline constexpr char kProgramName[] = "dictumix-quotes";
// The line --version prints.
inline constexpr char kQuotesVersionLine[] = "dictumix-quotes  version 1.0";

// Exit statuses.
inline constexpr int kExitOk = 0;       // done, or no problem found
inline constexpr int kExitFailed = 1;   // an input unreadable, nothing kept, a problem found
inline constexpr int kExitUsage = 2;    // a wrong command line

// The standard streams a subcommand works with, as file descriptors.
struct Streams {
  int input = 0;   // the standard input
  int output = 1;  // the standard output
  int error = 2;   // the standard error
};

// One run of the program on its arguments (without the program's name):
// `import`, `export`, `check`, `show` or `init`, or --help, -h, --version. Returns the exit
// status.
int RunQuotesProgram(const std::vector<std::string>& arguments, const Streams& streams);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_PROGRAM_H_
