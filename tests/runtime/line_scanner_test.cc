// The line rules, once for reading lines and passing over them: the search
// for the bytes that stop a line, and the lines that the file table's
// ReadLine and SkipLines make of a file whatever its record length.
#include "runtime/line_scanner.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/run_time_error.h"
#include "runtime/sequential_files.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using namespace std::string_literals;
using testing::Escaped;
using testing::WriteFile;

TEST(StopByteMaskTest, MarksEveryStopAndNoPrintableByte) {
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    const bool stop = byte == '\r' || byte == '\n' || byte == 0 || byte == 26;
    for (std::size_t at = 0; at < 64; ++at) {
      std::array<char, 64> block{};
      block.fill('a');
      block[at] = static_cast<char>(byte);
      const std::uint64_t mask = StopByteMask(block.data());
      const bool marked = (mask >> at & 1) != 0;
      if (stop || byte >= 32) {
        EXPECT_EQ(marked, stop) << "byte " << value << " at " << at;
      }
      EXPECT_EQ(mask & ~(std::uint64_t{1} << at), 0u) << "byte " << value << " at " << at;
    }
  }
}

// The number of the failure `operation` raises; 0 when it raises none.
int FailureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    return error.Number();
  }
  return 0;
}

// Quote files whose lines meet every line rule, also where a buffer of one
// of the record lengths ends: runs of plain bytes run up to a buffer's end
// right before a CR, an LF or a NUL, after an LF of the same line or not.
struct LineCase {
  const char* name;
  std::string bytes;
  // Every line read until AtEnd; none for a file whose lines are only
  // checked against each other.
  std::optional<std::vector<std::string>> lines;
};

// Every line end and NUL in turn, with runs of plain bytes of many lengths.
std::string EveryLineEndInTurn() {
  static const char* const kEnds[] = {"\r\n", "\r", "\n\r", "\r\r\n", "\n", "\r\n\n", "\n\n\r\r"};
  std::string bytes;
  for (int i = 0; i < 60; ++i) {
    bytes += std::string(static_cast<std::size_t>(i * 7 % 23), static_cast<char>('a' + i % 26));
    if (i % 5 == 0) bytes += '\0';
    if (i % 9 == 0) bytes += "\xfe\t\x1b";
    bytes += kEnds[i % 7];
  }
  return bytes;
}

const std::vector<LineCase>& LineCases() {
  const std::string alphabet = "BCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";
  static const std::vector<LineCase> kCases = {
      {"CR LF lines", "first\r\nsecond\r\nthird\r\n", {{"first", "second", "third"}}},
      {"CR LF, last line without end", "A\r\nB", {{"A", "B"}}},
      {"lone CR ends a line", "A\rB\r\n", {{"A", "B"}}},
      {"lone LF does not", "A\nB\r\n", {{"A\nB"}}},
      {"CR right after an LF stays", "A\n\rB\r\n", {{"A\n\rB"}}},
      {"LF then CR at a line start", "\n\rX", {{"\n\rX"}}},
      {"CR at a line start ends it", "A\r\n\rB", {{"A", "", "B"}}},
      {"CR then CR LF", "A\r\r\n", {{"A", ""}}},
      {"empty lines, a lone CR among them", "\r\n\r\n\r\r\n", {{"", "", "", ""}}},
      {"NUL dropped", "A\0B\r\n"s, {{"AB"}}},
      {"NUL between LF and CR", "A\n\0\rB"s, {{"A\n", "B"}}},
      {"NUL after CR is put back", "A\r\0\nB"s, {{"A", "\nB"}}},
      {"CR right after an LF, lone CR, NUL", "A\n\rB\rC\0D\r\n\n\0\rE"s, {{"A\n\rB", "CD", "\n", "E"}}},
      {"an LF, a run to a buffer's end, then CR", "A\n" + alphabet + "\rZ\r\n", {{"A\n" + alphabet, "Z"}}},
      {"end mark ends the file", "A\r\nB\r\n\x1a" "C\r\n", {{"A", "B"}}},
      {"end mark inside a line", "AB\x1a" "CD\r\n", {{"AB"}}},
      {"end mark after CR", "A\r\x1a\n", {{"A"}}},
      {"trailing CR", "A\r", {{"A"}}},
      {"empty file", "", std::vector<std::string>{}},
      {"end mark only", "\x1a", std::vector<std::string>{}},
      {"lines longer than a buffer", std::string(700, 'x') + "\r\n" + std::string(1300, 'y') + "\rz",
       {{std::string(700, 'x'), std::string(1300, 'y'), "z"}}},
      {"the longest line", "A\r\n" + std::string(32766, 'L') + "\r\nZ", {{"A", std::string(32766, 'L'), "Z"}}},
      {"NUL not counted in the length", std::string(32766, 'L') + '\0', {{std::string(32766, 'L')}}},
      {"every byte value but the special ones", "\x01\x7f\xfe\xff\x1b\t\r\n", {{"\x01\x7f\xfe\xff\x1b\t"}}},
      {"every line end in turn", EveryLineEndInTurn(), std::nullopt},
  };
  return kCases;
}

constexpr int kRecordLengths[] = {1, 2, 3, 64, 65, 512};

class LineRulesTest : public ::testing::Test {
 protected:
  // Every line as ReadLine gives it, until AtEnd, and then the failure of
  // one more ReadLine.
  std::vector<std::string> LinesByReadLine(int& pastEnd) {
    std::vector<std::string> lines;
    while (!files.AtEnd(1)) lines.emplace_back(files.ReadLine(1).Bytes());
    pastEnd = FailureOf([&] { files.ReadLine(1); });
    return lines;
  }

  testing::ScratchDirectory scratch;
  SequentialFiles files;
};

TEST_F(LineRulesTest, ReadLineMakesTheLinesOfTheRulesWhateverTheRecordLength) {
  for (const int recordLength : kRecordLengths) {
    for (const LineCase& c : LineCases()) {
      if (!c.lines) continue;
      const std::string label = std::string(c.name) + ", record length " + std::to_string(recordLength);
      WriteFile("lines.txt", c.bytes);
      files.OpenInput(Text("lines.txt"), 1, recordLength);
      int pastEnd = 0;
      EXPECT_EQ(LinesByReadLine(pastEnd), *c.lines) << label;
      EXPECT_EQ(pastEnd, 62) << label;
      files.Close(1);
    }
  }
}

TEST_F(LineRulesTest, SkipLinesPassesTheLinesReadLineReads) {
  for (const int recordLength : kRecordLengths) {
    for (const LineCase& c : LineCases()) {
      const std::string label = std::string(c.name) + ", record length " + std::to_string(recordLength);
      WriteFile("lines.txt", c.bytes);
      files.OpenInput(Text("lines.txt"), 1, recordLength);
      int pastEnd = 0;
      const std::vector<std::string> lines = c.lines ? *c.lines : LinesByReadLine(pastEnd);
      for (std::size_t skipped = 0; skipped <= lines.size() + 1; ++skipped) {
        files.Rewind(1);
        const int passed = files.SkipLines(1, static_cast<int>(skipped));
        EXPECT_EQ(passed, static_cast<int>(std::min(skipped, lines.size()))) << label << ", " << skipped;
        if (skipped < lines.size()) {
          Text line;
          ASSERT_TRUE(files.TryReadLine(1, line)) << label << ", " << skipped;
          EXPECT_EQ(Escaped(line.Bytes()), Escaped(lines[skipped])) << label << ", after " << skipped;
        } else {
          EXPECT_TRUE(files.AtEnd(1)) << label << ", " << skipped;
        }
      }
      files.Close(1);
    }
  }
}

TEST_F(LineRulesTest, ALineTooLongFailsWhetherReadOrPassed) {
  WriteFile("long.txt", "A\r\n" + std::string(32767, 'L') + "\r\nZ\r\n");
  files.OpenInput(Text("long.txt"), 1);
  EXPECT_EQ(files.SkipLines(1, 1), 1);
  EXPECT_EQ(FailureOf([&] { files.SkipLines(1, 1); }), 5);
  files.Rewind(1);
  EXPECT_EQ(FailureOf([&] { files.SkipLines(1, 3); }), 5);
  files.Rewind(1);
  Text line;
  files.ReadLine(1, line);
  EXPECT_EQ(FailureOf([&] { files.TryReadLine(1, line); }), 5);
  files.Close(1);
  WriteFile("long.txt", std::string(32767, 'L') + "\r\n");
  files.OpenInput(Text("long.txt"), 1);
  EXPECT_EQ(FailureOf([&] { files.ReadLine(1); }), 5);
}

}  // namespace
}  // namespace dictumix
