#ifndef DICTUMIX_TESTS_QUOTES_QUOTES_RUN_H_
#define DICTUMIX_TESTS_QUOTES_QUOTES_RUN_H_

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_files.h"

namespace dictumix::quotes::testing {

// Runs the built dictumix-quotes in the current directory with `arguments`
// and `input` as its standard input.
dictumix::testing::RunResult RunQuotes(const std::vector<std::string>& arguments, std::string_view input = {});

// Runs the built dictumix-quotes as RunQuotes does, but as the unprivileged
// user 65534, for whom file permissions hold.
dictumix::testing::RunResult RunQuotesUnprivileged(const std::vector<std::string>& arguments);

// The path of the built dictumix-quotes.
const char* QuotesBinary();

}  // namespace dictumix::quotes::testing

#endif  // DICTUMIX_TESTS_QUOTES_QUOTES_RUN_H_
