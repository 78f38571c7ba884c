/*
 * Builds the command line for the dictumix-quotes program, its path first and then the arguments,
 * and hands it to the shared RunCommandLine.
 */
#include "tests/quotes/quotes_run.h"

namespace dictumix::quotes::testing {

namespace {

std::vector<std::string> QuotesCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {QuotesBinary()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

}  // namespace

// The macro must be defined as a string when this is compiled.
const char* QuotesBinary() { return DICTUMIX_QUOTES_BINARY; }

dictumix::testing::RunResult RunQuotes(const std::vector<std::string>& arguments, std::string_view input) {
  return dictumix::testing::RunCommandLine(QuotesCommand(arguments), {}, input);
}

// Unprivileged gets the complete command, so the program itself runs under the other user.
dictumix::testing::RunResult RunQuotesUnprivileged(const std::vector<std::string>& arguments) {
  return dictumix::testing::RunCommandLine(dictumix::testing::Unprivileged(QuotesCommand(arguments)), {}, "");
}

}  // namespace dictumix::quotes::testing
