#ifndef DICTUMIX_QUOTES_LINE_FILLING_H_
#define DICTUMIX_QUOTES_LINE_FILLING_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dictumix::quotes {

// The words of `text`, split at blanks (runs of blanks count as one).
std::vector<std::string_view> WordsOf(std::string_view text);

// Appends `words` to `out` filled into lines of at most `width` bytes, one
// blank between words, the first line after `indent` (which gives way when
// the first word does not fit after it); false when a word is longer than
// `width`.
bool FillWords(std::string_view indent, const std::vector<std::string_view>& words, std::size_t width,
               std::vector<std::string>& out);

// Appends the words of `lines` filled anew into lines of kFilledWidth, with
// the indent of the first line, to `out`; false when a word is longer than
// a line. Blank lines among them add no words.
bool RefillLines(std::span<const std::string> lines, std::vector<std::string>& out);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_LINE_FILLING_H_
