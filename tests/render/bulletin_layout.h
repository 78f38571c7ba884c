#ifndef DICTUMIX_TESTS_RENDER_BULLETIN_LAYOUT_H_
#define DICTUMIX_TESTS_RENDER_BULLETIN_LAYOUT_H_

// The bulletin's documented byte layout, written out independently of the
// code under test, for building the expected bytes of the render tests.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace dictumix::render_test {

// Colour strings of the ANSI file.
inline const std::string kBrightGreen = "\x1B[1;32m";
inline const std::string kBrightYellow = "\x1B[1;33m";
inline const std::string kBrightCyan = "\x1B[1;36m";
inline const std::string kBrightWhite = "\x1B[1;37m";
inline const std::string kBlueBackground = "\x1B[44m";
inline const std::string kClearScreen = "\x1B[2J";
inline const std::string kLineEnd = "\r\n";

// The four fixed lines of the box.
inline std::string TopBorder() { return "\xC9" + std::string(77, '\xCD') + "\xBB"; }
inline std::string SeparatorLine() { return "\xC7" + std::string(77, '\xC4') + "\xB6"; }
inline std::string BottomBorder() { return "\xC8" + std::string(77, '\xCD') + "\xBC"; }
inline std::string BlankFrameLine() { return "\xBA" + std::string(77, ' ') + "\xBA"; }

// A framed line holding `text` (at most 76 bytes) from column 3.
inline std::string TextLine(std::string_view text) {
  EXPECT_LE(text.size(), 76u) << "TextLine is for texts that keep the right border";
  std::string line = "\xBA ";
  line += text;
  line.append(78 - line.size(), ' ');
  line += "\xBA";
  return line;
}

// A framed line whose columns 3 to 79 hold the first 77 bytes of `text`.
inline std::string OverBorderLine(std::string_view text) {
  EXPECT_GE(text.size(), 77u) << "OverBorderLine is for texts of 77 bytes or more";
  return "\xBA " + std::string(text.substr(0, 77));
}

// The title line, the same on every run.
inline std::string TitleLine() {
  return TextLine("Dictumix version 1.0" + std::string(23, ' ') +
                  "A new framed quotation every run");
}

// A 79-byte line as the plain file holds it.
inline std::string Plain(const std::string& line) { return line + kLineEnd; }

// A whole line (borders, header, separator) as the ANSI file holds it.
inline std::string AnsiWhole(const std::string& line, bool clear = false) {
  return (clear ? kClearScreen : "") + kBrightCyan + kBlueBackground + line + kLineEnd;
}

// A framed line as the ANSI file holds it, its inner part in `colour`.
inline std::string AnsiFramed(const std::string& line, const std::string& colour) {
  return kBrightCyan + kBlueBackground + line.substr(0, 1) + colour + kBlueBackground +
         line.substr(1, 77) + kBrightCyan + kBlueBackground + line.substr(78, 1) + kLineEnd;
}

}  // namespace dictumix::render_test

#endif  // DICTUMIX_TESTS_RENDER_BULLETIN_LAYOUT_H_
