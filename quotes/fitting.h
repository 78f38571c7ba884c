#ifndef DICTUMIX_QUOTES_FITTING_H_
#define DICTUMIX_QUOTES_FITTING_H_

#include <string>
#include <vector>

#include "quotes/fitted_quotation.h"
#include "quotes/fortune_format.h"
#include "quotes/left_out_reason.h"
#include "quotes/line_conversion.h"

namespace dictumix::quotes {

// What fitting may do.
struct FitRules {
  bool keepLines = false;  // true: a quotation whose line breaks would change is left out instead
};

// A character of a kept quotation given its usual spelling in code page
// 437, at its place in the input.
struct RespelledCharacter {
  int line;            // its input line
  int column;          // its column there, in characters from 1
  char32_t character;
  std::string form;    // what it became
};

// The outcome of fitting one quotation.
struct FitOutcome {
  bool kept = false;          // true when `quotation` holds the fitted quotation
  FittedQuotation quotation;  // when kept
  LeftOutReason reason{};     // when not kept
  std::string detail;         // when not kept: the reason in a sentence, for the standard error
  int faultLine = 0;          // when a character is at fault: its input line, else 0
  int faultColumn = 0;        // and its column there, in characters from 1
  std::vector<RespelledCharacter> respelled;  // when kept: each character respelled, in input order
};

// Makes quotations fit the frame, one after the other, reusing its storage
// from one to the next. Fit converts each line of a quotation to code page
// 437 (ConvertLine), drops empty lines at either end and keeps one blank
// line (a line of one blank) for each run of empty lines inside. Lines of
// up to 76 characters stay as they are. A paragraph that holds a longer
// line is filled anew (WrapLongParagraphs); when the quotation then takes
// more than 6 lines it is re-flowed as one paragraph (ReflowQuotation).
// Either is kept only when the rules allow line breaks to change; the
// outcome says which was done. An attribution longer than 75 is shortened
// (ShortenAttribution). Never cuts a quotation: one that still does not
// fit, or has no quotation text (even with an attribution), is not kept,
// with the reason (and the line and column of a character at fault). A
// kept quotation names each character it respelled.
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
  std::vector<Respelling> respelled_;  // its characters respelled
};

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_FITTING_H_
