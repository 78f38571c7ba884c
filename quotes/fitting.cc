#include "quotes/fitting.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "quotes/cp437_conversion.h"
#include "runtime/utf8.h"

namespace dictumix::quotes {

namespace {

constexpr int kTabStop = 8;

// A line converted to code page 437, or why it cannot be.
struct Conversion {
  bool ok = true;
  LeftOutReason reason{};
  std::string detail;
  int column = 0;  // for a character without a code page 437 form: its column in the line, from 1
};

std::string CharacterName(char32_t character) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
  return name;
}

// Appends blanks to `out` up to the next tab stop.
void AppendTab(std::string& out) { out.append(static_cast<std::size_t>(kTabStop) - out.size() % kTabStop, ' '); }

// Cuts the blanks at the end of `out`.
void TrimEnd(std::string& out) {
  const std::size_t end = out.find_last_not_of(' ');
  out.resize(end == std::string::npos ? 0 : end + 1);
}

// What kinds of byte a line holds.
struct LineBytes {
  bool control = false;  // a control byte other than the tab (a backspace among them)
  bool high = false;     // a byte of 128 or more, part of a multi-byte character
};

LineBytes KindsOf(std::string_view line) {
  unsigned char all = 0;
  bool control = false;
  for (const char byte : line) {
    const auto b = static_cast<unsigned char>(byte);
    all |= b;
    control |= (b < 0x20 && b != '\t') || b == 0x7F;
  }
  return {control, (all & 0x80) != 0};
}

// Appends the printable ASCII and tabs of `run` to `out`.
void AppendAsciiRun(std::string_view run, std::string& out) {
  for (std::size_t at = 0;;) {
    const std::size_t tab = run.find('\t', at);
    out.append(run.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return;
    AppendTab(out);
    at = tab + 1;
  }
}

Conversion NotUtf8(char byte) {
  char detail[64];
  std::snprintf(detail, sizeof detail, "the byte 0x%02X is not UTF-8 text",
                static_cast<unsigned>(static_cast<unsigned char>(byte)));
  return {false, LeftOutReason::kNotUtf8, detail};
}

// Converts `character`, the `column`th of its line, appending to `out`.
Conversion ConvertCharacter(char32_t character, int column, std::string& out) {
  switch (AppendCp437Form(character, out)) {
    case Cp437Outcome::kConverted:
      return {};
    case Cp437Outcome::kNoForm: {
      std::string shown;
      AppendUtf8(character, shown);
      return {false, LeftOutReason::kNoCp437Form,
              "the character " + shown + " (" + CharacterName(character) + ") has no code page 437 form", column};
    }
    case Cp437Outcome::kControl:
      return {false, LeftOutReason::kControlCharacter, "it holds the control character " + CharacterName(character)};
    case Cp437Outcome::kDelimiter:
      break;
  }
  return {false, LeftOutReason::kDelimiter, "it holds the square U+25A0, the quote file's field delimiter"};
}

// `line` (UTF-8) into code page 437 bytes in `out`, tabs expanded and
// trailing blanks trimmed.
Conversion ConvertLine(std::string_view line, std::string& out) {
  out.clear();
  const LineBytes kinds = KindsOf(line);
  if (!kinds.control && !kinds.high) {
    AppendAsciiRun(line, out);
    TrimEnd(out);
    return {};
  }
  if (!kinds.control) {
    // Runs of ASCII are taken as they are; only the runs of other bytes
    // between them are decoded.
    int column = 0;
    std::size_t at = 0;
    while (at < line.size()) {
      std::size_t end = at;
      while (end < line.size() && static_cast<unsigned char>(line[end]) < 0x80) ++end;
      AppendAsciiRun(line.substr(at, end - at), out);
      column += static_cast<int>(end - at);
      if (end == line.size()) break;
      at = end;
      while (end < line.size() && static_cast<unsigned char>(line[end]) >= 0x80) ++end;
      const Utf8Decoding decoded = DecodeUtf8(line.substr(at, end - at));
      if (!decoded.valid) return NotUtf8(line[at + decoded.faultOffset]);
      for (const char32_t c : decoded.characters) {
        Conversion converted = ConvertCharacter(c, ++column, out);
        if (!converted.ok) return converted;
      }
      at = end;
    }
    TrimEnd(out);
    return {};
  }
  const Utf8Decoding decoded = DecodeUtf8(line);
  if (!decoded.valid) return NotUtf8(line[decoded.faultOffset]);
  // Overstriking: "x BS y" prints y over x; only y is kept. Each character
  // keeps its column in the line, for the messages.
  std::u32string overstruck;
  std::vector<int> columns;
  std::u32string_view characters = decoded.characters;
  if (line.find('\b') != std::string_view::npos) {
    int column = 0;
    for (const char32_t c : decoded.characters) {
      ++column;
      if (c == U'\b') {
        if (!overstruck.empty()) {
          overstruck.pop_back();
          columns.pop_back();
        }
      } else {
        overstruck.push_back(c);
        columns.push_back(column);
      }
    }
    characters = overstruck;
  }
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c == U'\t') {
      AppendTab(out);
      continue;
    }
    Conversion converted = ConvertCharacter(c, columns.empty() ? static_cast<int>(i) + 1 : columns[i], out);
    if (!converted.ok) return converted;
  }
  TrimEnd(out);
  return {};
}

bool AllFit(std::span<const std::string> lines) {
  if (lines.size() > static_cast<std::size_t>(kQuotationLines)) return false;
  for (const std::string& line : lines) {
    if (line.size() > static_cast<std::size_t>(kQuotationWidth)) return false;
  }
  return true;
}

// The words of `text`, split at blanks.
std::vector<std::string_view> WordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = text.find_first_not_of(' ');
  while (start != std::string_view::npos) {
    const std::size_t end = text.find(' ', start);
    words.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? end : text.find_first_not_of(' ', end);
  }
  return words;
}

// Fills `words` into lines of at most `width` bytes, after `indent` on the
// first line; false when a word is longer than a line.
bool Fill(std::string_view indent, const std::vector<std::string_view>& words, std::size_t width,
          std::vector<std::string>& out) {
  std::string line(indent);
  bool lineHasWord = false;
  for (const std::string_view word : words) {
    if (word.size() > width) return false;
    if (lineHasWord && line.size() + 1 + word.size() > width) {
      out.push_back(std::move(line));
      line.clear();
      lineHasWord = false;
    }
    if (!lineHasWord && line.size() + word.size() > width) line.clear();  // the indent gives way
    if (lineHasWord) line.push_back(' ');
    line.append(word);
    lineHasWord = true;
  }
  if (lineHasWord) out.push_back(std::move(line));
  return true;
}

// The number of lines that Refill makes of `lines`, counted without making
// them; 0 when a word is longer than a line.
std::size_t RefilledLineCount(std::span<const std::string> lines) {
  constexpr std::size_t width = kFilledWidth;
  const std::size_t firstWord = lines.front().find_first_not_of(' ');
  std::size_t length = firstWord == std::string::npos ? 0 : firstWord;  // the indent
  bool lineHasWord = false;
  std::size_t count = 0;
  for (const std::string& line : lines) {
    std::size_t at = 0;
    while (at < line.size()) {
      if (line[at] == ' ') {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < line.size() && line[end] != ' ') ++end;
      const std::size_t word = end - at;
      at = end;
      if (word > width) return 0;
      if (lineHasWord && length + 1 + word > width) {
        ++count;
        length = 0;
        lineHasWord = false;
      }
      if (!lineHasWord && length + word > width) length = 0;  // the indent gives way
      length += (lineHasWord ? 1 : 0) + word;
      lineHasWord = true;
    }
  }
  return count + (lineHasWord ? 1 : 0);
}

// The words of `lines` filled anew into lines of the frame's width, with
// the indent of the first line; false when a word is longer than a line.
bool Refill(std::span<const std::string>::iterator begin, std::span<const std::string>::iterator end,
            std::vector<std::string>& out) {
  std::vector<std::string_view> words;
  for (auto line = begin; line != end; ++line) {
    for (const std::string_view word : WordsOf(*line)) words.push_back(word);
  }
  const std::size_t indent = begin->find_first_not_of(' ');
  return Fill(std::string_view(*begin).substr(0, indent == std::string::npos ? 0 : indent), words, kFilledWidth,
              out);
}

// Each paragraph (lines between blank lines) that holds a line longer than
// the frame filled anew; the others, and every line of up to 76, as they are.
bool Wrap(std::span<const std::string> lines, std::vector<std::string>& out) {
  auto begin = lines.begin();
  while (begin != lines.end()) {
    if (*begin == " ") {
      out.push_back(*begin++);
      continue;
    }
    auto end = begin;
    bool tooLong = false;
    while (end != lines.end() && *end != " ") {
      tooLong = tooLong || end->size() > static_cast<std::size_t>(kQuotationWidth);
      ++end;
    }
    if (tooLong) {
      if (!Refill(begin, end, out)) return false;
    } else {
      out.insert(out.end(), begin, end);
    }
    begin = end;
  }
  return true;
}

// The whole quotation filled anew as one paragraph, blank lines dropped.
bool Reflow(std::span<const std::string> lines, std::vector<std::string>& out) {
  return Refill(lines.begin(), lines.end(), out);
}

// Puts `lines` into the fields of `fitted`.
void SetLines(std::span<const std::string> lines, FittedQuotation& fitted) {
  fitted.lineCount = lines.size();
  for (std::size_t i = 0; i < fitted.lines.size(); ++i) {
    if (i < lines.size()) {
      fitted.lines[i].assign(lines[i]);
    } else {
      fitted.lines[i].clear();
    }
  }
}

}  // namespace

const char* ReasonSummary(LeftOutReason reason) {
  switch (reason) {
    case LeftOutReason::kNoText:
      return "with no text";
    case LeftOutReason::kTooLong:
      return "longer than 65536 bytes";
    case LeftOutReason::kLinesChanged:
      return "that fit only with their line breaks changed";
    case LeftOutReason::kTooManyLines:
      return "longer than 6 lines";
    case LeftOutReason::kLongWord:
      return "with a word longer than 75 characters";
    case LeftOutReason::kLongAttributionWord:
      return "with an attribution word longer than 75 characters";
    case LeftOutReason::kNoCp437Form:
      return "with a character that code page 437 lacks";
    case LeftOutReason::kControlCharacter:
      return "with a control character";
    case LeftOutReason::kDelimiter:
      return "with the delimiter square";
    case LeftOutReason::kSeparatorLine:
      return "with a line holding only %";
    case LeftOutReason::kNotUtf8:
      return "not in UTF-8";
  }
  return "";
}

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
  auto add = [this, &count](std::string_view line) {
    if (count == lines_.size()) lines_.emplace_back();
    lines_[count++].assign(line);
  };
  bool pendingBlank = false;
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    const Conversion conversion = ConvertLine(source.lines[i], converted_);
    if (!conversion.ok) {
      LeftOut(conversion.reason, conversion.detail);
      if (conversion.column > 0) {
        outcome_.faultLine = source.line + static_cast<int>(i);
        outcome_.faultColumn = conversion.column + (i == 0 ? source.lineColumn - 1 : 0);
      }
      return outcome_;
    }
    if (converted_.empty()) {
      pendingBlank = count > 0;
      continue;
    }
    if (pendingBlank) add(" ");
    pendingBlank = false;
    add(converted_);
  }
  const std::span<const std::string> lines(lines_.data(), count);

  FittedQuotation& fitted = outcome_.quotation;
  fitted.sourceLines = static_cast<int>(count);
  fitted.lineChange = LineChange::kNone;
  fitted.attributionWidthBefore = 0;
  fitted.attribution.clear();
  if (AllFit(lines)) {
    SetLines(lines, fitted);
  } else {
    // Only a line longer than the frame has its paragraph wrapped; what has
    // too many lines then is re-flowed, once it is known to fit so.
    const bool longLine = std::ranges::any_of(
        lines, [](const std::string& line) { return line.size() > static_cast<std::size_t>(kQuotationWidth); });
    std::vector<std::string> wrapped;
    if (longLine && !Wrap(lines, wrapped)) {
      return LeftOut(LeftOutReason::kLongWord, "it holds a word longer than 75 characters");
    }
    if (longLine && wrapped.size() <= static_cast<std::size_t>(kQuotationLines)) {
      SetLines(wrapped, fitted);
      fitted.lineChange = LineChange::kWrapped;
    } else {
      const std::size_t reflowedCount = RefilledLineCount(lines);
      if (reflowedCount == 0) return LeftOut(LeftOutReason::kLongWord, "it holds a word longer than 75 characters");
      if (reflowedCount > static_cast<std::size_t>(kQuotationLines)) {
        return LeftOut(LeftOutReason::kTooManyLines,
                       "it takes " + std::to_string(reflowedCount) + " lines even re-flowed, at most 6 fit");
      }
      std::vector<std::string> reflowed;
      Reflow(lines, reflowed);
      SetLines(reflowed, fitted);
      fitted.lineChange = LineChange::kReflowed;
    }
  }
  for (const std::string& line : fitted.Lines()) {
    if (line == "%") return LeftOut(LeftOutReason::kSeparatorLine, "a line of it would read as a separator, %");
  }
  if (fitted.lineChange != LineChange::kNone && rules_.keepLines) {
    return LeftOut(LeftOutReason::kLinesChanged,
                   "its " + std::to_string(fitted.sourceLines) + " lines fit the frame only " +
                       (fitted.lineChange == LineChange::kWrapped ? "wrapped anew" : "re-flowed") + " into " +
                       std::to_string(fitted.lineCount) + ", and line breaks are kept (--keep-lines)");
  }

  if (source.hasAttribution) {
    const Conversion conversion = ConvertLine(source.attribution, converted_);
    if (!conversion.ok) {
      LeftOut(conversion.reason, conversion.detail);
      if (conversion.column > 0) {
        const int at = conversion.column - 1;
        const bool joined = source.attributionJoinAt >= 0 && at >= source.attributionJoinAt;
        outcome_.faultLine = source.attributionLine + (joined ? 1 : 0);
        outcome_.faultColumn =
            joined ? source.attributionJoinColumn + at - source.attributionJoinAt : source.attributionColumn + at;
      }
      return outcome_;
    }
    if (converted_.size() > static_cast<std::size_t>(kAttributionWidth)) {
      std::vector<std::string> pieces;
      if (!Fill("", WordsOf(converted_), kAttributionWidth, pieces)) {
        return LeftOut(LeftOutReason::kLongAttributionWord, "its attribution holds a word longer than 75 characters");
      }
      fitted.attributionWidthBefore = static_cast<int>(converted_.size());
      fitted.attribution = pieces.front();
    } else {
      fitted.attribution = converted_;
    }
  }
  if (fitted.lineCount == 0 && fitted.attribution.empty()) {
    return LeftOut(LeftOutReason::kNoText,
                   source.lines.empty() ? "it has no text, only its \"--\" line" : "it has no text to show");
  }
  outcome_.kept = true;
  return outcome_;
}

}  // namespace dictumix::quotes
