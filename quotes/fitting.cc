#include "quotes/fitting.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

#include "quotes/line_conversion.h"
#include "quotes/line_filling.h"

namespace dictumix::quotes {

namespace {

// Sizes are bytes of converted text, one byte to a character, so they are widths in the frame as
// well.
bool AllFit(std::span<const std::string> lines) {
  if (lines.size() > static_cast<std::size_t>(kQuotationLines)) return false;
  for (const std::string& line : lines) {
    if (line.size() > static_cast<std::size_t>(kQuotationWidth)) return false;
  }
  return true;
}

}  // namespace

// The quotation in the outcome may be half filled at this point; only `kept` tells whether it
// counts.
const FitOutcome& QuotationFitter::LeftOut(LeftOutReason reason, std::string detail) {
  outcome_.kept = false;
  outcome_.reason = reason;
  outcome_.detail = std::move(detail);
  return outcome_;
}

const FitOutcome& QuotationFitter::Fit(const SourceQuotation& source) {
  outcome_.kept = false;
  outcome_.detail.clear();
  outcome_.faultLine = 0;
  outcome_.faultColumn = 0;
  if (source.tooLong) {
    return LeftOut(LeftOutReason::kTooLong,
                   "it takes more than " + std::to_string(kLongestSourceQuotation) + " bytes, far more than the frame holds");
  }
  std::size_t count = 0;
  // The next line's storage, reused from the quotations before.
  auto next = [this, &count]() -> std::string& {
    if (count == lines_.size()) lines_.emplace_back();
    return lines_[count++];
  };
  outcome_.respelled.clear();
  // Where the `column`th character of the quotation's line `i` stands in the input.
  const auto inLine = [&source](std::size_t i, int column) {
    return std::pair{source.line + static_cast<int>(i), column + (i == 0 ? source.lineColumn - 1 : 0)};
  };
  // Where the `column`th character of the attribution stands in the input,
  // on its first line or on the line joined to it.
  const auto inAttribution = [&source](int column) {
    const int at = column - 1;
    const bool joined = source.attributionJoinAt >= 0 && at >= source.attributionJoinAt;
    return std::pair{source.attributionLine + (joined ? 1 : 0),
                     joined ? source.attributionJoinColumn + at - source.attributionJoinAt
                            : source.attributionColumn + at};
  };
  bool pendingBlank = false;
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    const LineConversion conversion = ConvertLine(source.lines[i], converted_, respelled_);
    if (!conversion.ok) {
      LeftOut(conversion.reason, conversion.detail);
      if (conversion.column > 0) std::tie(outcome_.faultLine, outcome_.faultColumn) = inLine(i, conversion.column);
      return outcome_;
    }
    for (Respelling& r : respelled_) {
      const auto [line, column] = inLine(i, r.column);
      outcome_.respelled.push_back({line, column, r.character, std::move(r.form)});
    }
    if (converted_.empty()) {
      pendingBlank = count > 0;
      continue;
    }
    if (pendingBlank) next().assign(1, ' ');
    pendingBlank = false;
    next().assign(converted_);
  }
  const std::span<const std::string> lines(lines_.data(), count);
  if (count == 0) {
    const bool attributed = source.hasAttribution && source.attribution.find_first_not_of(" \t") != std::string::npos;
    return LeftOut(LeftOutReason::kNoText, attributed              ? "it has no quotation text, only its attribution"
                                           : source.lines.empty() ? "it has no text, only its \"--\" line"
                                                                  : "it has no text to show");
  }

  FittedQuotation& fitted = outcome_.quotation;
  fitted.sourceLines = static_cast<int>(count);
  fitted.lineChange = LineChange::kNone;
  fitted.attributionWidthBefore = 0;
  fitted.attribution.clear();
  // The lines the record gets: the source's own, or filled anew. Only a
  // line longer than the frame has its paragraph wrapped; what has too many
  // lines then is re-flowed, once it is known to fit so.
  std::span<const std::string> chosen = lines;
  std::vector<std::string> wrapped;
  std::vector<std::string> reflowed;
  if (!AllFit(lines)) {
    const bool longLine = std::ranges::any_of(
        lines, [](const std::string& line) { return line.size() > static_cast<std::size_t>(kQuotationWidth); });
    if (longLine && !WrapLongParagraphs(lines, wrapped)) {
      return LeftOut(LeftOutReason::kLongWord, "it holds a word longer than 75 characters");
    }
    if (longLine && wrapped.size() <= static_cast<std::size_t>(kQuotationLines)) {
      chosen = wrapped;
      fitted.lineChange = LineChange::kWrapped;
    } else {
      const std::size_t reflowedCount = ReflowQuotation(lines, kQuotationLines, reflowed);
      if (reflowedCount == 0) return LeftOut(LeftOutReason::kLongWord, "it holds a word longer than 75 characters");
      if (reflowedCount > static_cast<std::size_t>(kQuotationLines)) {
        return LeftOut(LeftOutReason::kTooManyLines,
                       "it takes " + std::to_string(reflowedCount) + " lines even re-flowed, at most 6 fit");
      }
      chosen = reflowed;
      fitted.lineChange = LineChange::kReflowed;
    }
  }
  // A count that disagreed with the lines made would be a fault here: the
  // quotation is left out rather than cut.
  if (!fitted.SetLines(chosen)) {
    return LeftOut(LeftOutReason::kTooManyLines,
                   "it takes " + std::to_string(chosen.size()) + " lines, at most 6 fit");
  }
  for (const std::string& line : fitted.Lines()) {
    if (line == "%") return LeftOut(LeftOutReason::kSeparatorLine, "a line of it would read as a separator, %");
  }
  if (fitted.lineChange != LineChange::kNone && rules_.keepLines) {
    return LeftOut(LeftOutReason::kLinesChanged,
                   "its " + std::to_string(fitted.sourceLines) +
                       (fitted.sourceLines == 1 ? " line fits the frame only " : " lines fit the frame only ") +
                       (fitted.lineChange == LineChange::kWrapped ? "wrapped anew" : "re-flowed") + " into " +
                       std::to_string(fitted.lineCount) + ", and line breaks are kept (--keep-lines)");
  }

  if (source.hasAttribution) {
    const LineConversion conversion = ConvertLine(source.attribution, converted_, respelled_);
    if (!conversion.ok) {
      LeftOut(conversion.reason, conversion.detail);
      if (conversion.column > 0) std::tie(outcome_.faultLine, outcome_.faultColumn) = inAttribution(conversion.column);
      return outcome_;
    }
    // Blanks that the conversion left at its start (a non-breaking space,
    // a soft hyphen dropped) go as those before the source's text went: an
    // attribution starts at a character, as export's "-- " line gives it.
    converted_.erase(0, std::min(converted_.find_first_not_of(' '), converted_.size()));
    for (Respelling& r : respelled_) {
      const auto [line, column] = inAttribution(r.column);
      outcome_.respelled.push_back({line, column, r.character, std::move(r.form)});
    }
    if (converted_.size() > static_cast<std::size_t>(kAttributionWidth)) {
      if (!ShortenAttribution(converted_, fitted.attribution)) {
        return LeftOut(LeftOutReason::kLongAttributionWord, "its attribution holds a word longer than 75 characters");
      }
      fitted.attributionWidthBefore = static_cast<int>(converted_.size());
    } else {
      fitted.attribution = converted_;
    }
  }
  outcome_.kept = true;
  return outcome_;
}

}  // namespace dictumix::quotes
