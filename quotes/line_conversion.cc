#include "quotes/line_conversion.h"

#include <cstdio>
#include <vector>

#include "quotes/cp437_conversion.h"
#include "runtime/base/utf8.h"

namespace dictumix::quotes {

namespace {

constexpr int kTabStop = 8;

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

LineConversion NotUtf8(char byte) {
  char detail[64];
  std::snprintf(detail, sizeof detail, "the byte 0x%02X is not UTF-8 text",
                static_cast<unsigned>(static_cast<unsigned char>(byte)));
  return {false, LeftOutReason::kNotUtf8, detail};
}

// Converts `character`, the `column`th of its line, appending to `out` (and
// to `respelled` when it is respelled).
LineConversion ConvertCharacter(char32_t character, int column, std::string& out,
                                std::vector<Respelling>& respelled) {
  const std::size_t before = out.size();
  switch (AppendCp437Form(character, out)) {
    case Cp437Outcome::kConverted:
      return {};
    case Cp437Outcome::kRespelled:
      respelled.push_back({column, character, out.substr(before)});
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

}  // namespace

std::string CharacterName(char32_t character) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
  return name;
}

LineConversion ConvertLine(std::string_view line, std::string& out, std::vector<Respelling>& respelled) {
  out.clear();
  respelled.clear();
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
        LineConversion converted = ConvertCharacter(c, ++column, out, respelled);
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
    LineConversion converted =
        ConvertCharacter(c, columns.empty() ? static_cast<int>(i) + 1 : columns[i], out, respelled);
    if (!converted.ok) return converted;
  }
  TrimEnd(out);
  return {};
}

}  // namespace dictumix::quotes
