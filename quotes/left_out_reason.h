#ifndef DICTUMIX_QUOTES_LEFT_OUT_REASON_H_
#define DICTUMIX_QUOTES_LEFT_OUT_REASON_H_

namespace dictumix::quotes {

// Why import leaves a quotation out, in the order the summary lists them.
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
// lines", "with a word longer than 75 characters", ...).
const char* ReasonSummary(LeftOutReason reason);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_LEFT_OUT_REASON_H_
