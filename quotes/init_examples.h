#ifndef DICTUMIX_QUOTES_INIT_EXAMPLES_H_
#define DICTUMIX_QUOTES_INIT_EXAMPLES_H_

#include <string_view>

namespace dictumix::quotes {

// The shipped example's files, compiled into the program from examples/ at
// build time (quotes/embed_examples.cmake), so that an installed program
// makes a set-up with no data file of its own.

// examples/dictumix.cfg: code page 437, CR LF, naming bulletin.ans,
// bulletin.asc and quotes.txt.
std::string_view ExampleConfiguration();

// examples/quotes.txt: the example's quote file, records as a run reads them.
std::string_view ExampleQuoteFile();

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_INIT_EXAMPLES_H_
