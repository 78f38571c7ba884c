#include "quotes/fitting.h"

#include <cstdio>
#include <string_view>

#include "quotes/cp437_conversion.h"
#include "quotes/utf8.h"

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

// True when `line` holds a control byte other than the tab (a backspace
// among them), which only the character-by-character conversion handles.
bool HasControlByte(std::string_view line) {
  for (const char byte : line) {
    const auto b = static_cast<unsigned char>(byte);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return true;
  }
  return false;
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
  if (!HasControlByte(line)) {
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

bool AllFit(const std::vector<std::string>& lines) {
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

// The words of `lines` filled anew into lines of the frame's width, with
// the indent of the first line; false when a word is longer than a line.
bool Refill(std::vector<std::string>::const_iterator begin, std::vector<std::string>::const_iterator end,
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
bool Wrap(const std::vector<std::string>& lines, std::vector<std::string>& out) {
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
bool Reflow(const std::vector<std::string>& lines, std::vector<std::string>& out) {
  return Refill(lines.begin(), lines.end(), out);
}

FitOutcome LeftOut(LeftOutReason reason, std::string detail) {
  FitOutcome outcome;
  outcome.reason = reason;
  outcome.detail = std::move(detail);
  return outcome;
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

FitOutcome FitQuotation(const SourceQuotation& source, const FitRules& rules) {
  if (source.tooLong) {
    return LeftOut(LeftOutReason::kTooLong,
                   "it takes more than " + std::to_string(kLongestSourceQuotation) + " bytes, far more than the frame holds");
  }
  std::vector<std::string> lines;
  std::string converted;
  bool pendingBlank = false;
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    const Conversion conversion = ConvertLine(source.lines[i], converted);
    if (!conversion.ok) {
      FitOutcome outcome = LeftOut(conversion.reason, conversion.detail);
      if (conversion.column > 0) {
        outcome.faultLine = source.line + static_cast<int>(i);
        outcome.faultColumn = conversion.column + (i == 0 ? source.lineColumn - 1 : 0);
      }
      return outcome;
    }
    if (converted.empty()) {
      pendingBlank = !lines.empty();
      continue;
    }
    if (pendingBlank) lines.emplace_back(" ");
    pendingBlank = false;
    lines.push_back(converted);
  }

  FitOutcome outcome;
  FittedQuotation& fitted = outcome.quotation;
  fitted.sourceLines = static_cast<int>(lines.size());
  if (AllFit(lines)) {
    fitted.lines = std::move(lines);
  } else {
    std::vector<std::string> wrapped;
    if (!Wrap(lines, wrapped)) {
      return LeftOut(LeftOutReason::kLongWord, "it holds a word longer than 75 characters");
    }
    if (wrapped.size() <= static_cast<std::size_t>(kQuotationLines)) {
      fitted.lines = std::move(wrapped);
      fitted.lineChange = LineChange::kWrapped;
    } else {
      std::vector<std::string> reflowed;
      Reflow(lines, reflowed);
      if (reflowed.size() > static_cast<std::size_t>(kQuotationLines)) {
        return LeftOut(LeftOutReason::kTooManyLines,
                       "it takes " + std::to_string(reflowed.size()) + " lines even re-flowed, at most 6 fit");
      }
      fitted.lines = std::move(reflowed);
      fitted.lineChange = LineChange::kReflowed;
    }
  }
  for (const std::string& line : fitted.lines) {
    if (line == "%") return LeftOut(LeftOutReason::kSeparatorLine, "a line of it would read as a separator, %");
  }
  if (fitted.lineChange != LineChange::kNone && rules.keepLines) {
    return LeftOut(LeftOutReason::kLinesChanged,
                   "its " + std::to_string(fitted.sourceLines) + " lines fit the frame only " +
                       (fitted.lineChange == LineChange::kWrapped ? "wrapped anew" : "re-flowed") + " into " +
                       std::to_string(fitted.lines.size()) + ", and line breaks are kept (--keep-lines)");
  }

  if (source.hasAttribution) {
    const Conversion conversion = ConvertLine(source.attribution, converted);
    if (!conversion.ok) {
      FitOutcome leftOut = LeftOut(conversion.reason, conversion.detail);
      if (conversion.column > 0) {
        const int at = conversion.column - 1;
        const bool joined = source.attributionJoinAt >= 0 && at >= source.attributionJoinAt;
        leftOut.faultLine = source.attributionLine + (joined ? 1 : 0);
        leftOut.faultColumn =
            joined ? source.attributionJoinColumn + at - source.attributionJoinAt : source.attributionColumn + at;
      }
      return leftOut;
    }
    if (converted.size() > static_cast<std::size_t>(kAttributionWidth)) {
      std::vector<std::string> pieces;
      if (!Fill("", WordsOf(converted), kAttributionWidth, pieces)) {
        return LeftOut(LeftOutReason::kLongAttributionWord, "its attribution holds a word longer than 75 characters");
      }
      fitted.attributionWidthBefore = static_cast<int>(converted.size());
      fitted.attribution = pieces.front();
    } else {
      fitted.attribution = converted;
    }
  }
  if (fitted.lines.empty() && fitted.attribution.empty()) {
    return LeftOut(LeftOutReason::kNoText,
                   source.lines.empty() ? "it has no text, only its \"--\" line" : "it has no text to show");
  }
  outcome.kept = true;
  return outcome;
}

}  // namespace dictumix::quotes
