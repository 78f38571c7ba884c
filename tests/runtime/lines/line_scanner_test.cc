// The line rules, once for reading lines and passing over them, at each
// instruction set the stop-byte search runs on: the lines that ReadLine and
// SkipLines make of a file whatever the size of a fill of the buffer, the
// lines of the file table's 64 KiB blocks across their edges, and the bound
// on the bytes one line may span.
#include "runtime/lines/line_scanner.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/errors/run_time_error.h"
#include "runtime/files/sequential_files.h"
#include "runtime/lines/stop_byte_search.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"
#include "tests/support/file_reads.h"

namespace dictumix {
namespace {

using namespace std::string_literals;
using testing::Escaped;
using testing::FailureOf;
using testing::WriteFile;

constexpr FailureLocation kWhere{0x1234, 0x0040};

// Quote files whose lines meet every line rule, also where a fill of the
// buffer ends: runs of plain bytes run up to a fill's end right before a CR,
// an LF or a NUL, after an LF of the same line or not.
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


// The sizes of a fill: fill edges around the 16- and 32-byte steps of the
// vector searches and their 64- and 128-byte blocks, and the file table's
// block.
constexpr int kFillSizes[] = {1, 2, 3, 31, 32, 33, 63, 64, 65, 127, 129, 512, 65536};

// A file read through a LineInput whose fills are `fill` bytes at most.
class LineFile {
 public:
  LineFile(const std::string& name, int fill) : buffer_(static_cast<std::size_t>(fill)) {
    input_.fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    input_.bytes = buffer_.data();
    input_.capacity = fill;
  }
  ~LineFile() { close(input_.fd); }
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  bool Ready() const { return input_.fd >= 0; }
  bool AtEnd() { return !input_.HaveByte(kWhere); }
  std::string Read() {
    Text line;
    if (!input_.HaveByte(kWhere)) throw RunTimeError(62, kWhere);
    ReadLine(input_, line, kWhere);
    return std::string(line.Bytes());
  }
  int Skip(int count) { return SkipLines(input_, count, kWhere); }
  void Rewind() {
    lseek(input_.fd, 0, SEEK_SET);
    input_.count = input_.next = 0;
    input_.endMet = false;
  }

 private:
  std::vector<char> buffer_;
  LineInput input_;
};

// Every line as Read gives it, until AtEnd.
std::vector<std::string> AllLines(LineFile& file) {
  std::vector<std::string> lines;
  while (!file.AtEnd()) lines.push_back(file.Read());
  return lines;
}

// Each test runs the line machine on one instruction set.
class LineMachineTest : public ::testing::TestWithParam<InstructionSet> {
 protected:
  void SetUp() override { UseInstructionSet(GetParam()); }
  void TearDown() override { UseInstructionSet(AvailableInstructionSets().back()); }

  testing::ScratchDirectory scratch;
};

TEST_P(LineMachineTest, ReadLineMakesTheLinesOfTheRulesWhateverTheFill) {
  for (const LineCase& c : LineCases()) {
    if (!c.lines) continue;
    WriteFile("lines.txt", c.bytes);
    for (const int fill : kFillSizes) {
      const std::string label = std::string(c.name) + ", fills of " + std::to_string(fill);
      LineFile file("lines.txt", fill);
      ASSERT_TRUE(file.Ready());
      EXPECT_EQ(AllLines(file), *c.lines) << label;
      EXPECT_EQ(FailureOf([&] { file.Read(); }), 62) << label;
    }
  }
}

TEST_P(LineMachineTest, SkipLinesPassesTheLinesReadLineReads) {
  for (const LineCase& c : LineCases()) {
    WriteFile("lines.txt", c.bytes);
    std::vector<std::string> lines;
    if (c.lines) {
      lines = *c.lines;
    } else {
      LineFile whole("lines.txt", 65536);
      lines = AllLines(whole);
    }
    for (const int fill : kFillSizes) {
      const std::string label = std::string(c.name) + ", fills of " + std::to_string(fill);
      LineFile file("lines.txt", fill);
      for (std::size_t skipped = 0; skipped <= lines.size() + 1; ++skipped) {
        file.Rewind();
        EXPECT_EQ(file.Skip(static_cast<int>(skipped)), static_cast<int>(std::min(skipped, lines.size())))
            << label << ", " << skipped;
        if (skipped < lines.size()) {
          EXPECT_EQ(Escaped(file.Read()), Escaped(lines[skipped])) << label << ", after " << skipped;
        } else {
          EXPECT_TRUE(file.AtEnd()) << label << ", " << skipped;
        }
      }
    }
  }
}

// Lines of `length` bytes, each ending in CR LF, making `size` bytes: the
// bytes before a case placed at a block edge.
std::string Filler(std::size_t size, std::vector<std::string>& lines) {
  std::string bytes;
  while (bytes.size() < size) {
    const std::size_t length = std::min<std::size_t>(997, size - bytes.size() - 2);
    lines.emplace_back(length, static_cast<char>('a' + lines.size() % 26));
    bytes += lines.back() + "\r\n";
  }
  return bytes;
}

constexpr std::size_t kBlock = 65536;  // the file table's read block

// Every case of the rules with its bytes put across the edge of the file
// table's first block at each of the offsets around it.
TEST_P(LineMachineTest, TheFileTableMakesTheSameLinesAcrossItsBlockEdges) {
  for (const LineCase& c : LineCases()) {
    if (!c.lines) continue;
    for (std::size_t before = 1; before <= 70; before += before < 40 ? 1 : 7) {
      std::vector<std::string> expected;
      const std::string bytes = Filler(kBlock - before, expected) + c.bytes;
      expected.insert(expected.end(), c.lines->begin(), c.lines->end());
      const std::string label = std::string(c.name) + ", " + std::to_string(before) + " bytes before the edge";
      WriteFile("lines.txt", bytes);
      SequentialFiles files;
      files.OpenInput(Text("lines.txt"), 1);
      std::vector<std::string> lines;
      while (!files.AtEnd(1)) lines.emplace_back(testing::ReadLineOf(files, 1).Bytes());
      EXPECT_EQ(lines, expected) << label;
      // Passing over all but the last line leaves the last one to read.
      if (!expected.empty()) {
        files.Rewind(1);
        EXPECT_EQ(files.SkipLines(1, static_cast<int>(expected.size()) - 1), static_cast<int>(expected.size()) - 1)
            << label;
        EXPECT_EQ(Escaped(testing::ReadLineOf(files, 1).Bytes()), Escaped(expected.back())) << label;
        EXPECT_TRUE(files.AtEnd(1)) << label;
      }
    }
  }
}

// Lines at the edges of the file table's blocks: `bytes` start `at` that
// offset of the file, after lines of filler; the lines they make, and the
// failure after them, if any.
struct EdgeCase {
  std::string name;
  std::size_t at;
  std::string bytes;
  std::vector<std::string> lines;
  int failure;  // 0 when the file ends after `lines`
};

std::vector<EdgeCase> EdgeCases() {
  std::vector<EdgeCase> cases = {
      {"a CR as a block's last byte, its LF the next block's first", kBlock - 4, "abc\r\nB\r\n", {"abc", "B"}, 0},
      {"a CR LF as a block's last two bytes", kBlock - 5, "abc\r\nB\r\n", {"abc", "B"}, 0},
      {"a CR LF ending a block, the end mark beginning the next", kBlock - 5, "abc\r\n\x1a" "C\r\n", {"abc"}, 0},
      {"a lone CR as a block's last byte", kBlock - 4, "abc\rB\r\n", {"abc", "B"}, 0},
      {"a CR as a block's last byte and the file's", kBlock - 4, "abc\r", {"abc"}, 0},
      {"an LF as a block's last byte, a CR the next block's first", kBlock - 4, "abc\n\rB\r\n", {"abc\n\rB"}, 0},
      {"an LF, a NUL as a block's last byte, a CR", kBlock - 5, "abc\n\0\rB\r\n"s, {"abc\n", "B"}, 0},
      {"the end mark as a block's first byte", kBlock - 3, "abc\x1a" "C\r\n", {"abc"}, 0},
      {"a line across two block edges", kBlock - 100, std::string(kBlock + 200, 'x') + "\r\nZ", {}, 5},
      {"a line across an edge", kBlock - 100, std::string(300, 'x') + "\r\nZ", {std::string(300, 'x'), "Z"}, 0},
  };
  // The longest line, and one a byte longer, starting at offsets before the
  // first and the second block edges: its CR in the same block, as the last
  // byte of the block, or in the next one.
  const std::string longest(32766, 'L');
  for (const std::size_t edge : {kBlock, 2 * kBlock}) {
    for (const std::size_t before : {1u, 2u, 3u, 64u, 100u, 32765u, 32766u, 32767u, 32768u}) {
      const std::string where =
          ", " + std::to_string(before) + " bytes before block edge " + std::to_string(edge / kBlock);
      cases.push_back({"the longest line" + where, edge - before, longest + "\r\nZ\r\n", {longest, "Z"}, 0});
      cases.push_back({"a line a byte too long" + where, edge - before, longest + "L\r\nZ\r\n", {}, 5});
    }
  }
  return cases;
}

TEST_P(LineMachineTest, LinesAtBlockEdgesAreReadAndPassedAlike) {
  for (const EdgeCase& c : EdgeCases()) {
    std::vector<std::string> expected;
    WriteFile("edge.txt", Filler(c.at, expected) + c.bytes);
    const int before = static_cast<int>(expected.size());
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    SequentialFiles files;
    files.OpenInput(Text("edge.txt"), 1);
    std::vector<std::string> lines;
    int failure = 0;
    while (failure == 0 && !files.AtEnd(1)) {
      failure = FailureOf([&] { lines.emplace_back(testing::ReadLineOf(files, 1).Bytes()); });
    }
    ASSERT_EQ(lines.size(), expected.size()) << c.name;
    for (std::size_t i = static_cast<std::size_t>(before); i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), expected[i].size()) << c.name << ", line " << i;
      EXPECT_EQ(Escaped(lines[i]), Escaped(expected[i])) << c.name << ", line " << i;
    }
    EXPECT_EQ(failure, c.failure) << c.name;
    // Passing over the lines meets the same failure after the same lines.
    files.Rewind(1);
    const int count = static_cast<int>(expected.size());
    EXPECT_EQ(files.SkipLines(1, count), count) << c.name;
    EXPECT_EQ(FailureOf([&] { files.SkipLines(1, 1); }), c.failure) << c.name;
  }
}

// Lines of NUL bytes and others around the bound on the bytes one line of
// an endless input may span, most of them followed by the line "Z".
struct RawCase {
  const char* name;
  std::string bytes;
  std::string line;     // the first line, as the line rules read it
  int endlessFailure;   // 0, or the failure of reading or passing it on an endless input
};

TEST_P(LineMachineTest, ALineSpanningTooManyBytesOfAnEndlessInputFailsLikeOneTooLong) {
  const std::string nuls(kLongestRawLine - 2, '\0');
  const std::string longest(32766, 'L');
  const std::string padding(kLongestRawLine - 32766, '\0');
  const RawCase cases[] = {
      {"NUL bytes up to the bound", nuls + "AB\r\nZ\r\n", "AB", 0},
      {"a NUL byte past the bound", nuls + "A\0B\r\nZ\r\n"s, "AB", 5},
      {"a byte past the bound after the NUL bytes", nuls + "ABC\r\nZ\r\n", "ABC", 5},
      {"an LF past the bound", nuls + "A\n\nB\r\nZ\r\n", "A\n\nB", 5},
      {"the longest line padded with NUL bytes up to the bound", padding + longest + "\r\nZ\r\n", longest, 0},
      {"the longest line padded a byte past the bound", padding + '\0' + longest + "\r\nZ\r\n", longest, 5},
      {"the padding inside the line", longest.substr(0, 100) + padding + longest.substr(100) + "\r\nZ\r\n",
       longest, 0},
      {"NUL bytes only, past the bound", std::string(kLongestRawLine + 1, '\0'), "", 5},
  };
  for (const RawCase& c : cases) {
    WriteFile("raw.txt", c.bytes);
    const bool lineZ = c.bytes.ends_with("Z\r\n");
    // Read as an input without an end in sight (the LineInput's default).
    for (const int fill : {512, 65536}) {
      LineFile endless("raw.txt", fill);
      ASSERT_TRUE(endless.Ready());
      std::string line;
      EXPECT_EQ(FailureOf([&] { line = endless.Read(); }), c.endlessFailure) << c.name << ", fill " << fill;
      if (c.endlessFailure == 0) {
        EXPECT_EQ(line, c.line) << c.name;
        if (lineZ) {
          EXPECT_EQ(endless.Read(), "Z") << c.name;
        }
      }
      endless.Rewind();
      EXPECT_EQ(FailureOf([&] { endless.Skip(2); }), c.endlessFailure) << c.name << ", fill " << fill;
    }
    // A regular file has an end: its lines are read by the line rules,
    // whatever NUL bytes they hold.
    SequentialFiles files;
    files.OpenInput(Text("raw.txt"), 1);
    Text line;
    ASSERT_EQ(FailureOf([&] { files.ReadLine(1, line); }), 0) << c.name;
    EXPECT_EQ(line.Bytes(), c.line) << c.name;
    if (lineZ) {
      EXPECT_EQ(testing::ReadLineOf(files, 1).Bytes(), "Z") << c.name;
    }
    EXPECT_TRUE(files.AtEnd(1)) << c.name;
    files.Rewind(1);
    EXPECT_EQ(files.SkipLines(1, 3), lineZ ? 2 : 1) << c.name;
  }
}

TEST(LineRulesTest, ALineTooLongFailsWhetherReadOrPassed) {
  testing::ScratchDirectory scratch;
  SequentialFiles files;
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
  EXPECT_EQ(FailureOf([&] { testing::ReadLineOf(files, 1); }), 5);
}

INSTANTIATE_TEST_SUITE_P(EachInstructionSet, LineMachineTest,
                         ::testing::ValuesIn(AvailableInstructionSets().begin(), AvailableInstructionSets().end()),
                         [](const ::testing::TestParamInfo<InstructionSet>& param) {
                           return std::string(NameOf(param.param));
                         });

// A device of endless NUL bytes ends every read with failure 5, as a line
// too long does, where it would be read for ever. Each read runs in a child
// process that an alarm ends should it be endless after all.
TEST(EndlessInputTest, ADeviceOfNulBytesFailsAsTooLong) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Read {
    const char* name;
    std::function<void(SequentialFiles&)> operation;
  };
  const Read reads[] = {
      {"ReadLine", [](SequentialFiles& f) { testing::ReadLineOf(f, 1); }},
      {"SkipLines", [](SequentialFiles& f) { f.SkipLines(1, 3); }},
      {"ReadInteger", [](SequentialFiles& f) { testing::ReadIntegerOf(f, 1); }},
  };
  for (const Read& read : reads) {
    EXPECT_EXIT(
        {
          alarm(20);
          SequentialFiles files;
          files.OpenInput(Text("/dev/zero"), 1);
          std::_Exit(FailureOf([&] { read.operation(files); }));
        },
        ::testing::ExitedWithCode(5), "")
        << read.name;
  }
}

}  // namespace
}  // namespace dictumix
