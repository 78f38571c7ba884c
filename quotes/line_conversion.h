#ifndef DICTUMIX_QUOTES_LINE_CONVERSION_H_
#define DICTUMIX_QUOTES_LINE_CONVERSION_H_

#include <string>
#include <string_view>

#include "quotes/left_out_reason.h"

namespace dictumix::quotes {

// A source line converted to code page 437, or why it cannot be.
struct LineConversion {
  bool ok = true;          // true when the line was converted
  LeftOutReason reason{};  // when not: why its quotation is left out
  std::string detail;      // when not: the reason in a sentence, for the standard error
  int column = 0;          // for a character without a code page 437 form: its column in the line, from 1
};

// Converts the UTF-8 source line `line` into code page 437 bytes in `out`
// (cleared first): overstruck characters (x BS y) become the last one,
// tabs blanks to the next multiple of 8, other characters their code page
// 437 form (AppendCp437Form), and the blanks at the end are cut. Columns
// count the source's characters, tabs and backspaces too. A line with bytes
// that are not UTF-8, a control character, the delimiter square or a
// character without a form is not converted; `out` then holds nothing of
// use.
LineConversion ConvertLine(std::string_view line, std::string& out);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_LINE_CONVERSION_H_
