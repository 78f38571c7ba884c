// The file layer's bulk line reading: a line read into a Text of the
// caller's, TryReadLine at the end of a file, SkipLines against ReadLine,
// and the same-file rule for names that no longer exist.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

// The number of the failure `operation` raises; 0 when it raises none.
int FailureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    return error.Number();
  }
  return 0;
}

class SequentialFilesLinesTest : public ::testing::Test {
 protected:
  testing::ScratchDirectory scratch;
  SequentialFiles files;
};

// Quote files whose lines meet every line rule, also where a buffer of the
// given record length ends: runs of plain bytes run up to a buffer's end
// right before a CR, an LF or a NUL, after an LF of the same line or not.
struct LinesCase {
  const char* name;
  std::string bytes;
};

std::string Mixed() {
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

const std::vector<LinesCase>& LinesCases() {
  static const std::vector<LinesCase> kCases = {
      {"CR LF lines", "first\r\nsecond\r\nthird\r\n"},
      {"last line without line end", "A\r\nB"},
      {"an LF, a run to a buffer's end, then CR", "A\nBCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz\rZ\r\n"},
      {"CR right after an LF, lone CR, NUL", "A\n\rB\rC\0D\r\n\n\0\rE"s},
      {"empty lines", "\r\n\r\n\r\r\n"},
      {"end mark after a line", "A\r\nB\r\n\x1a" "C\r\n"},
      {"end mark in a line", "AB\x1a" "CD\r\n"},
      {"end mark after CR", "A\r\x1a\n"},
      {"lines longer than a buffer", std::string(700, 'x') + "\r\n" + std::string(1300, 'y') + "\r" + "z"},
      {"the longest line", "A\r\n" + std::string(32766, 'L') + "\r\nZ"},
      {"every line end in turn", Mixed()},
  };
  return kCases;
}

// Every line as ReadLine gives it, until AtEnd.
std::vector<std::string> LinesByReadLine(SequentialFiles& files) {
  std::vector<std::string> lines;
  while (!files.AtEnd(1)) lines.emplace_back(files.ReadLine(1).Bytes());
  return lines;
}

TEST_F(SequentialFilesLinesTest, SkipLinesPassesTheLinesReadLineReads) {
  for (const int recordLength : {1, 2, 3, 64, 65, 512}) {
    for (const LinesCase& c : LinesCases()) {
      const std::string label = std::string(c.name) + ", record length " + std::to_string(recordLength);
      WriteFile("lines.txt", c.bytes);
      files.OpenInput(Text("lines.txt"), 1, recordLength);
      const std::vector<std::string> lines = LinesByReadLine(files);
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

TEST_F(SequentialFilesLinesTest, ReadingIntoATextReplacesItsBytes) {
  WriteFile("lines.txt", "a much longer first line\r\nB\r\n");
  files.OpenInput(Text("lines.txt"), 1);
  Text line("old");
  files.ReadLine(1, line);
  EXPECT_EQ(line, Text("a much longer first line"));
  ASSERT_TRUE(files.TryReadLine(1, line));
  EXPECT_EQ(line, Text("B"));
  // At the end nothing is consumed and the Text keeps its bytes.
  EXPECT_FALSE(files.TryReadLine(1, line));
  EXPECT_EQ(line, Text("B"));
  EXPECT_EQ(files.SkipLines(1, 5), 0);
  EXPECT_EQ(FailureOf([&] { files.ReadLine(1, line); }), 62);
}

TEST_F(SequentialFilesLinesTest, ALineTooLongFailsWhetherReadOrPassed) {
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
}

TEST_F(SequentialFilesLinesTest, TheNewReadsRefuseWhatReadLineRefuses) {
  files.OpenOutput(Text("out.txt"), 2);
  struct MisuseCase {
    const char* name;
    std::function<void(SequentialFiles&, Text&)> read;
  };
  static const MisuseCase kCases[] = {
      {"ReadLine into a Text", [](SequentialFiles& f, Text& t) { f.ReadLine(2, t); }},
      {"TryReadLine", [](SequentialFiles& f, Text& t) { f.TryReadLine(2, t); }},
      {"SkipLines", [](SequentialFiles& f, Text&) { f.SkipLines(2, 1); }},
  };
  for (const MisuseCase& c : kCases) {
    Text line;
    EXPECT_EQ(FailureOf([&] { c.read(files, line); }), 62) << c.name << ", file open for writing";
    EXPECT_EQ(FailureOf([&] {
                Text other;
                SequentialFiles empty;
                c.read(empty, other);
              }),
              52)
        << c.name << ", no file open";
  }
}

// A file opened and then removed keeps the full name it had; a missing name
// that comes to the same full path, through "..", "." or a linked
// directory, is the same file.
TEST_F(SequentialFilesLinesTest, AMissingNameMeetsAnOpenFileByItsFullPath) {
  ASSERT_EQ(mkdir("real", 0755), 0);
  ASSERT_EQ(mkdir("real/sub", 0755), 0);
  ASSERT_EQ(symlink("real", "linked"), 0);
  files.OpenOutput(Text("linked/gone.txt"), 1);
  WriteFile("real/read.txt", "x");
  files.OpenInput(Text("real/sub/../read.txt"), 2);
  ASSERT_EQ(unlink("real/gone.txt"), 0);
  ASSERT_EQ(unlink("real/read.txt"), 0);
  static const char* const kSameNames[] = {
      "real/gone.txt", "./real/sub/../gone.txt", "linked/./gone.txt", "real//read.txt", "linked/sub/../read.txt",
  };
  for (const char* name : kSameNames) {
    EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text(name), 3); }), 55) << name;
    EXPECT_FALSE(files.IsOpen(3)) << name;
  }
  const std::string absolute = scratch.Path() + "/real/gone.txt";
  EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text(absolute), 3); }), 55) << absolute;
  // Another name in the same directory, and the same name elsewhere, are other files.
  static const char* const kOtherNames[] = {"real/Gone.txt", "real/sub/gone.txt", "gone.txt"};
  for (const char* name : kOtherNames) {
    EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text(name), 3); }), 0) << name;
    files.Close(3);
  }
}

}  // namespace
}  // namespace dictumix
