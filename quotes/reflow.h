#ifndef DICTUMIX_QUOTES_REFLOW_H_
#define DICTUMIX_QUOTES_REFLOW_H_

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace dictumix::quotes {

// Re-flows the quotation `lines` (not empty) as one paragraph: its words
// filled anew as RefillLines fills them, blank lines dropped. Returns the
// number of lines that takes, 0 when a word is longer than a line; the lines
// are appended to `out` only when they are at most `most`, so a quotation
// too long even re-flowed is counted without making its lines.
std::size_t ReflowQuotation(std::span<const std::string> lines, std::size_t most, std::vector<std::string>& out);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_REFLOW_H_
