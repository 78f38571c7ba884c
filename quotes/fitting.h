#ifndef DICTUMIX_QUOTES_FITTING_H_
#define DICTUMIX_QUOTES_FITTING_H_

#include <array>
#include <span>
#include <string>
#include <vector>

#include "quotes/fortune_format.h"

namespace dictumix::quotes {

// The frame's room: quotation lines, their number and the attribution. A
// line of kQuotationWidth reaches the frame's right border; a paragraph that
// import fills anew gets lines of kFilledWidth, one blank before it.
inline constexpr int kQuotationWidth = 76;
inline constexpr int kFilledWidth = 75;
inline constexpr int kQuotationLines = 6;
inline constexpr int kAttributionWidth = 75;

// Why a quotation was left out, in the order the summary lists them.
enum class LeftOutReason {
  kNoText,               // nothing to show: no quotation line and no attribution
  kTooLong,              // more than kLongestSourceQuotation bytes in its source
  kLinesChanged,         // fits only with its line breaks changed, and they are to be kept
  kTooManyLines,         // more than 6 lines even when re-flowed
  kLongWord,             // a word longer than a line
  kLongAttributionWord,  // an attribution that cannot be shortened at a word boundary
  kNoCp437Form,          // a character the code page cannot show
  kControlCharacter,     // a control character other than tab and backspace
  kDelimiter,            // the square ■, the quote file's delimiter
  kSeparatorLine,        // a line that would read as a "%" separator
  kNotUtf8,              // bytes that are not UTF-8
};
inline constexpr int kLeftOutReasonCount = 11;

// How the summary counts quotations left out for `reason` ("longer than 6
// lines", "with a word longer than 76 characters", ...).
const char* ReasonSummary(LeftOutReason reason);

// How fitting changed a quotation's line breaks.
enum class LineChange {
  kNone,      // every line as it stands in the source
  kWrapped,   // a paragraph with a line too long for the frame filled anew
  kReflowed,  // the whole quotation filled anew as one paragraph
};

// A quotation made to fit the frame, in code page 437.
struct FittedQuotation {
  // The six quotation fields of its record: its 0 to 6 lines of at most 76
  // bytes, then empty ones.
  std::array<std::string, kQuotationLines> lines;
  std::size_t lineCount = 0;       // how many of them it has
  std::string attribution;         // at most 75 bytes, empty for none
  int attributionWidthBefore = 0;  // the attribution's width before shortening, 0 when not shortened
  LineChange lineChange = LineChange::kNone;  // what became of its line breaks
  int sourceLines = 0;             // the number of lines it had before they were changed

  // Its lines.
  std::span<const std::string> Lines() const { return std::span(lines).first(lineCount); }
};

// What fitting may do.
struct FitRules {
  bool keepLines = false;  // true: a quotation whose line breaks would change is left out instead
};

// The outcome of fitting one quotation.
struct FitOutcome {
  bool kept = false;          // true when `quotation` holds the fitted quotation
  FittedQuotation quotation;  // when kept
  LeftOutReason reason{};     // when not kept
  std::string detail;         // when not kept: the reason in a sentence, for the standard error
  int faultLine = 0;          // when a character is at fault: its input line, else 0
  int faultColumn = 0;        // and its column there, in characters from 1
};

// Makes quotations fit the frame, one after the other, reusing its storage
// from one to the next. Fit decodes a quotation, turns overstruck characters
// (x BS y) into the last one, tabs into blanks to the next multiple of 8,
// characters into code page 437 (AppendCp437Form), trims trailing blanks,
// drops empty lines at either end and keeps one blank line (a line of one
// blank) for each run of empty lines inside. Lines of up to 76 characters
// stay as they are. A paragraph (the lines between blank lines) that holds
// a longer line is filled anew into lines of at most 75, wrapped at blanks;
// when the quotation then takes more than 6 lines it is re-flowed as one
// paragraph the same way (kept only when the rules allow line breaks to
// change; the outcome says which was done). An attribution longer than 75
// keeps the most whole words that fit. Never cuts a quotation: one that
// still does not fit, or shows nothing at all, is not kept, with the reason
// (and the line and column of a character at fault).
class QuotationFitter {
 public:
  explicit QuotationFitter(FitRules rules = {}) : rules_(rules) {}

  // The outcome of fitting `source`, valid up to the next call.
  const FitOutcome& Fit(const SourceQuotation& source);

 private:
  // Sets the outcome to a quotation left out for `reason`.
  const FitOutcome& LeftOut(LeftOutReason reason, std::string detail);

  FitRules rules_;
  FitOutcome outcome_;
  std::vector<std::string> lines_;  // the converted lines of the quotation (reused storage)
  std::string converted_;           // the line being converted
};

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_FITTING_H_
