// No byte of the run's inputs reaches the user's terminal as a control: every
// byte value goes through the header lines, the subtitle and the quotation
// fields, and everything the program sends is parsed back into the
// renderer's own sequences and printable characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

bool Digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether ESC [ `params` `final` is one of the sequences the renderer sends.
bool RendererSequence(const std::string& params, char final) {
  switch (final) {
    case 'l':
    case 'h':
      return params == "?25";  // cursor mark
    case 'n':
      return params == "6";  // cursor-position query
    case 'J':
    case 'K':
      return params == "2";  // clear the screen, a row
    case 'r': {
      if (params.empty()) return true;  // whole screen
      std::size_t semicolon = params.find(';');
      return semicolon != std::string::npos && params.substr(0, semicolon) == "1" &&
             params.substr(semicolon + 1) == std::to_string(kRows - 1);
    }
    case 'H': {
      std::size_t semicolon = params.find(';');
      if (semicolon == std::string::npos) return false;
      std::string row = params.substr(0, semicolon);
      std::string column = params.substr(semicolon + 1);
      return Digits(row) && Digits(column) && std::stoi(row) >= 1 && std::stoi(row) <= kRows &&
             std::stoi(column) >= 1 && std::stoi(column) <= kColumns;
    }
    case 'm': {
      std::size_t start = 0;
      do {
        std::size_t end = params.find(';', start);
        std::string p = params.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int value = Digits(p) ? std::stoi(p) : -1;
        bool known = value == 0 || value == 1 || value == 5 || (value >= 30 && value <= 37) ||
                     value == 39 || (value >= 40 && value <= 47) || value == 49 ||
                     (value >= 90 && value <= 97);
        if (!known) return false;
        start = end == std::string::npos ? std::string::npos : end + 1;
      } while (start != std::string::npos);
      return true;
    }
    default:
      return false;
  }
}

// Empty when `output` is made only of the renderer's sequences, CR, LF, BEL
// and printable UTF-8 characters; otherwise where and what the first
// foreign byte is.
std::string ForeignByte(const std::string& output) {
  for (std::size_t i = 0; i < output.size();) {
    auto c = static_cast<unsigned char>(output[i]);
    if (c == 0x1B) {
      if (i + 1 < output.size() && (output[i + 1] == '7' || output[i + 1] == '8')) {
        i += 2;
        continue;
      }
      if (i + 1 >= output.size() || output[i + 1] != '[') return "ESC at " + std::to_string(i);
      std::size_t j = i + 2;
      while (j < output.size() && (std::isdigit(static_cast<unsigned char>(output[j])) ||
                                   output[j] == ';' || output[j] == '?')) {
        ++j;
      }
      if (j >= output.size() || !RendererSequence(output.substr(i + 2, j - i - 2), output[j])) {
        return "foreign sequence " + Escaped(output.substr(i, j - i + 1)) + " at " + std::to_string(i);
      }
      i = j + 1;
      continue;
    }
    if (c == '\r' || c == '\n' || c == 0x07) {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) return "control byte " + Escaped(output.substr(i, 1)) + " at " + std::to_string(i);
    // One UTF-8 character; no C1 control (U+0080 to U+009F).
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || i + length > output.size()) return "bad UTF-8 at " + std::to_string(i);
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(output[i + k]) & 0xC0) != 0x80) return "bad UTF-8 at " + std::to_string(i);
    }
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(output[i + 1]) < 0xA0) {
      return "C1 control at " + std::to_string(i);
    }
    i += length;
  }
  return "";
}

TEST(TerminalSafetyTest, TheParserRejectsForeignSequences) {
  static const char* const kForeign[] = {"\x1b]0;title\x07", "\x1b[31;1H\x1b[5A", "\x1b[6n\x1b[c",
                                         "x\x08y", "\xC2\x9B" "31m", "\x1b" "c", "\x1b[?1049h"};
  for (const char* foreign : kForeign) EXPECT_NE(ForeignByte(foreign), "") << Escaped(foreign);
  EXPECT_EQ(ForeignByte("\x1b[?25l\x1b[1;24r\x1b[3;1H\x1b[0;96;44m\xE2\x95\x94\r\n\x07\x1b" "7\x1b[r\x1b" "8"), "");
}

TEST(TerminalSafetyTest, NoInputByteReachesTheTerminalAsAControl) {
  // Every byte value but CR and 26, which end a line and the file before
  // they could reach a text, in pieces short enough for the header.
  std::string all;
  for (int value = 0; value < 256; ++value) {
    if (value != 13 && value != 26) all += static_cast<char>(value);
  }
  for (std::size_t start = 0; start < all.size(); start += 30) {
    std::string piece = all.substr(start, 30);
    std::string other = all.substr((start + 30) % all.size(), 30);
    ScratchDirectory directory;
    WriteFile("run.cfg", piece + "\r\n" + other + "\r\nrun.ans\r\nrun.asc\r\nquotes.txt\r\n\r\n\r\n" + piece + "\r\n");
    // The piece as the first quotation line, the other as the second, and
    // the two again in the record's later fields.
    WriteFile("quotes.txt", piece + "\xFE" + other + "\xFE\xFE\xFE\xFE\xFE" + other + "\r\n" + piece + "\r\n");
    WriteFile("quote1.num", "1");
    PseudoTerminal pty(kColumns, kRows);
    pty.AnswerCursorQuery(1, 1);
    const pid_t pid = pty.Spawn({"run.cfg"}, {"TERM=xterm"});
    pty.CloseSlave();
    const std::string output = pty.ReadToEnd();
    EXPECT_EQ(WaitForProcess(pid), 0) << "bytes from " << start;
    EXPECT_EQ(ForeignByte(output), "") << "bytes from " << start << ": " << Escaped(output);
    EXPECT_NE(output.find("\xE2\x95\x94"), std::string::npos) << "no box drawn from " << start;
    if (piece.find('\x1b') != std::string::npos) {
      EXPECT_NE(output.find("\xE2\x86\x90"), std::string::npos) << "ESC is shown as its arrow";
    }
    EXPECT_TRUE(pty.Cooked());
  }
}

}  // namespace
}  // namespace dictumix::testing
