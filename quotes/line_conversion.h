#ifndef DICTUMIX_QUOTES_LINE_CONVERSION_H_
#define DICTUMIX_QUOTES_LINE_CONVERSION_H_

#include <string>
#include <string_view>
#include <vector>

#include "quotes/left_out_reason.h"

namespace dictumix::quotes {

// A source line converted to code page 437, or why it cannot be.
struct LineConversion {
  bool ok = true;          // true when the line was converted
  LeftOutReason reason{};  // when not: why its quotation is left out
  std::string detail;      // when not: the reason in a sentence, for the standard error
  int column = 0;          // for a character without a code page 437 form: its column in the line, from 1
};

// A character given its usual spelling in code page 437 (AppendCp437Form).
struct Respelling {
  int column;          // its column in the line, from 1
  char32_t character;
  std::string form;    // what it became
};

// Converts the UTF-8 source line `line` into code page 437 bytes in `out`
// (cleared first): overstruck characters (x BS y) become the last one,
// tabs blanks to the next multiple of 8, other characters their code page
// 437 form (AppendCp437Form), and the blanks at the end are cut; each
// character respelled is appended to `respelled`. Columns count the
// source's characters, tabs and backspaces too. A line with bytes that are
// not UTF-8, a control character (DEL too), the delimiter square or a
// character without a form is not converted; `out` and `respelled` then
// hold nothing of use.
LineConversion ConvertLine(std::string_view line, std::string& out, std::vector<Respelling>& respelled);

// The name of `character` in messages: U+ and its number in hexadecimal.
std::string CharacterName(char32_t character);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_LINE_CONVERSION_H_
