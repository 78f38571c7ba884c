#ifndef DICTUMIX_QUOTES_FITTING_H_
#define DICTUMIX_QUOTES_FITTING_H_

#include <string>
#include <vector>

#include "quotes/fortune_format.h"

namespace dictumix::quotes {

// The frame's room: quotation lines, their number and the attribution.
inline constexpr int kQuotationWidth = 76;
inline constexpr int kQuotationLines = 6;
inline constexpr int kAttributionWidth = 75;

// Why a quotation was left out, in the order the summary lists them.
enum class LeftOutReason {
  kTooManyLines,         // more than 6 lines even when re-flowed
  kLongWord,             // a word longer than a line
  kLongAttributionWord,  // an attribution that cannot be shortened at a word boundary
  kNoCp437Form,          // a character the code page cannot show
  kControlCharacter,     // a control character other than tab and backspace
  kDelimiter,            // the square ■, the quote file's delimiter
  kSeparatorLine,        // a line that would read as a "%" separator
  kNotUtf8,              // bytes that are not UTF-8
};
inline constexpr int kLeftOutReasonCount = 8;

// How the summary counts quotations left out for `reason` ("longer than 6
// lines", "with a word longer than 76 characters", ...).
const char* ReasonSummary(LeftOutReason reason);

// A quotation made to fit the frame, in code page 437.
struct FittedQuotation {
  std::vector<std::string> lines;  // 0 to 6 lines of at most 76 bytes
  std::string attribution;         // at most 75 bytes, empty for none
  int attributionWidthBefore = 0;  // the attribution's width before shortening, 0 when not shortened
};

// The outcome of fitting one quotation.
struct FitOutcome {
  bool kept = false;          // true when `quotation` holds the fitted quotation
  FittedQuotation quotation;  // when kept
  LeftOutReason reason{};     // when not kept
  std::string detail;         // when not kept: the reason in a sentence, for the standard error
};

// Makes `source` fit the frame: decodes it, turns overstruck characters
// (x BS y) into the last one, tabs into blanks to the next multiple of 8,
// characters into code page 437 (AppendCp437Form), trims trailing blanks,
// drops empty lines at either end and keeps one blank line (a line of one
// blank) for each run of empty lines inside. A paragraph (the lines between
// blank lines) that holds a line longer than 76 is filled anew, wrapped at
// blanks; when the quotation then takes more than 6 lines it is re-flowed
// as one paragraph. An attribution longer than 75 keeps the most
// whole words that fit. Never cuts a quotation: one that still does not fit
// is not kept, with the reason.
FitOutcome FitQuotation(const SourceQuotation& source);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_FITTING_H_
