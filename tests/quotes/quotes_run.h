#ifndef DICTUMIX_TESTS_QUOTES_QUOTES_RUN_H_
#define DICTUMIX_TESTS_QUOTES_QUOTES_RUN_H_

#include <string>
#include <string_view>
#include <vector>

namespace dictumix::quotes::testing {

// What a run of a built program left.
struct ProgramRun {
  int exitStatus = -1;  // the exit status, or 128 + signal
  std::string output;   // the standard output
  std::string errors;   // the standard error
};

// Runs the built dictumix-quotes in the current directory with `arguments`
// and `input` as its standard input.
ProgramRun RunQuotes(const std::vector<std::string>& arguments, std::string_view input = {});

// Runs `command` (its first word looked up on PATH) the same way.
ProgramRun RunCommand(const std::vector<std::string>& command, std::string_view input = {});

// The path of the built dictumix-quotes.
const char* QuotesBinary();

}  // namespace dictumix::quotes::testing

#endif  // DICTUMIX_TESTS_QUOTES_QUOTES_RUN_H_
