/*
 * Checks that LineReader cuts a file's bytes into lines, whatever the line ends and wherever its
 * read blocks end. ReadLines puts the bytes into a memory file, reads until Next returns false and
 * gathers each line with its tooLong flag. The table then compares the whole list, so a missing or
 * an extra line fails too. A separate test covers a descriptor that cannot be read.
 */
#include "quotes/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/quotes/memory_file.h"

namespace dictumix::quotes {
namespace {

using testing::MemoryFile;

struct Line {
  std::string text;
  bool tooLong;
  bool operator==(const Line&) const = default;
};

std::vector<Line> ReadLines(const std::string& bytes, std::size_t limit) {
  // Declared before the reader, so the descriptor stays open for as long as the reader uses it.
  MemoryFile file(bytes);
  LineReader reader(file.fd(), limit);
  std::vector<Line> lines;
  std::string_view line;
  bool tooLong = false;
  while (reader.Next(line, tooLong)) lines.push_back({std::string(line), tooLong});
  // Next returns false both at the end of the file and on a failed read; only error() tells them
  // apart.
  EXPECT_EQ(reader.error(), 0);
  return lines;
}

// Cases built from the reader's own block size keep hitting the block edges if that size changes.
constexpr std::size_t kBlock = LineReader::kBlockSize;

struct LineCase {
  const char* name;
  std::string bytes;
  std::size_t limit;
  std::vector<Line> lines;
};

class LineReaderTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineReaderTest, ReadsItsLines) { EXPECT_EQ(ReadLines(GetParam().bytes, GetParam().limit), GetParam().lines); }

// With kBlock - 1 letters first, a CR is the last byte of its block and the LF after it opens the
// next; the pair must still end one line. In "\r\r\n" at that place the first CR ends a line
// alone, and the pair ends an empty one. A cut line keeps its first limit bytes and the rest is
// passed over, not returned as another line. The literal "\xBF" "b" is split because b would be
// read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineReaderTest,
    ::testing::Values(
        LineCase{"EveryLineEnd", "lf\ncrlf\r\ncr\rlast", 100, {{"lf", false}, {"crlf", false}, {"cr", false}, {"last", false}}},
        LineCase{"EmptyLines", "\n\r\n\r", 100, {{"", false}, {"", false}, {"", false}}},
        LineCase{"NothingAtAll", "", 100, {}},
        LineCase{"ByteOrderMarkPassedOver", "\xEF\xBB\xBFone\n", 100, {{"one", false}}},
        LineCase{"ByteOrderMarkOnlyAtTheStart", "a\n\xEF\xBB\xBF" "b\n", 100, {{"a", false}, {"\xEF\xBB\xBF" "b", false}}},
        LineCase{"LineOverABlockEnd", std::string(kBlock - 3, 'a') + "bcdef\nz", kBlock + 10,
                 {{std::string(kBlock - 3, 'a') + "bcdef", false}, {"z", false}}},
        LineCase{"CrLfSplitByABlockEnd", std::string(kBlock - 1, 'a') + "\r\nz\n", kBlock + 10,
                 {{std::string(kBlock - 1, 'a'), false}, {"z", false}}},
        LineCase{"CrAtABlockEndThenAnEmptyLine", std::string(kBlock - 1, 'a') + "\r\r\nz", kBlock + 10,
                 {{std::string(kBlock - 1, 'a'), false}, {"", false}, {"z", false}}},
        LineCase{"LongLineCutToTheLimit", "ok\n" + std::string(10, 'x') + "\nnext", 4,
                 {{"ok", false}, {"xxxx", true}, {"next", false}}},
        LineCase{"LineOfManyBlocksCut", std::string(3 * kBlock + 5, 'y') + "\nend\n", 100,
                 {{std::string(100, 'y'), true}, {"end", false}}},
        LineCase{"LineOfTheLimitIsWhole", "abcd\n", 4, {{"abcd", false}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LineReaderFailureTest, AReadThatFailsEndsTheLinesWithItsError) {
  LineReader reader(-1, 100);
  std::string_view line;
  bool tooLong = false;
  EXPECT_FALSE(reader.Next(line, tooLong));
  EXPECT_EQ(reader.error(), EBADF);
}

}  // namespace
}  // namespace dictumix::quotes
