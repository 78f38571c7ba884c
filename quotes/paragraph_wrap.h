#ifndef DICTUMIX_QUOTES_PARAGRAPH_WRAP_H_
#define DICTUMIX_QUOTES_PARAGRAPH_WRAP_H_

#include <span>
#include <string>
#include <vector>

namespace dictumix::quotes {

// Appends `lines` to `out` with each paragraph (the lines between blank
// lines, a blank line being one blank) that holds a line longer than
// kQuotationWidth filled anew (RefillLines); the blank lines, the other
// paragraphs and so every line of up to kQuotationWidth in them stay as
// they are. False when a word of a paragraph filled anew is longer than a
// line.
bool WrapLongParagraphs(std::span<const std::string> lines, std::vector<std::string>& out);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_PARAGRAPH_WRAP_H_
