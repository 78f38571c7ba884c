/*
 * Splits the lines into paragraphs at lines of exactly one blank and refills just those holding an
 * overlong line, copying the rest as they are.
 */
#include "quotes/paragraph_wrap.h"

#include "quotes/fitted_quotation.h"
#include "quotes/line_filling.h"

namespace dictumix::quotes {

bool WrapLongParagraphs(std::span<const std::string> lines, std::vector<std::string>& out) {
  std::size_t begin = 0;
  while (begin < lines.size()) {
    if (lines[begin] == " ") {
      out.push_back(lines[begin++]);
      continue;
    }
    std::size_t end = begin;
    bool tooLong = false;
    while (end < lines.size() && lines[end] != " ") {
      tooLong = tooLong || lines[end].size() > static_cast<std::size_t>(kQuotationWidth);
      ++end;
    }
    const std::span<const std::string> paragraph = lines.subspan(begin, end - begin);
    if (tooLong) {
      // A false return leaves the paragraphs before this one already in `out`, so `out` is not
      // restored.
      if (!RefillLines(paragraph, out)) return false;
    } else {
      out.insert(out.end(), paragraph.begin(), paragraph.end());
    }
    begin = end;
  }
  return true;
}

}  // namespace dictumix::quotes
