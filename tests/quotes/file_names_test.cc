/*
 * Checks the failure codes that are told for a file name before the file is used. NameFailure is
 * tested on the spelling alone, WriteFailure against real files and directories in a scratch
 * directory; 0 means that nothing stands in the way.
 */
#include "quotes/file_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::ScratchDirectory;
using dictumix::testing::WriteFile;

struct NameCase {
  const char* name;
  std::string fileName;
  int failure;
};

class NameFailureTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameFailureTest, RefusesWhatTheFileLayerRefuses) {
  EXPECT_EQ(NameFailure(GetParam().fileName), GetParam().failure);
}

// A colon is accepted only behind a single leading letter: c:quotes gives 0, but ab:c and 1:c give
// 64. The empty name has a code of its own, 52.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameFailureTest,
    ::testing::Values(NameCase{"Plain", "quotes.txt", 0}, NameCase{"WithDirectory", "dir/sub/q.txt", 0},
                      NameCase{"DriveLetter", "c:quotes", 0}, NameCase{"TrailingBlank", "q.txt ", 0},
                      NameCase{"Empty", "", 52}, NameCase{"Star", "q*.txt", 64}, NameCase{"Question", "q?", 64},
                      NameCase{"Quote", "a\"b", 64}, NameCase{"Plus", "a+b", 64}, NameCase{"Comma", "a,b", 64},
                      NameCase{"Semicolon", "a;b", 64}, NameCase{"Less", "a<b", 64}, NameCase{"Equals", "a=b", 64},
                      NameCase{"Greater", "a>b", 64}, NameCase{"Brackets", "a[1]", 64}, NameCase{"Bar", "a|b", 64},
                      NameCase{"ControlByte", "a\tb", 64}, NameCase{"ColonLater", "ab:c", 64},
                      NameCase{"ColonAfterDigit", "1:c", 64}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WriteFailureTest, TellsWhatOpeningForWritingWouldMeet) {
  ScratchDirectory directory;
  WriteFile("there.txt", "x");
  mkdir("sub", 0755);
  EXPECT_EQ(WriteFailure("there.txt"), 0);
  EXPECT_EQ(WriteFailure("new.txt"), 0);
  EXPECT_EQ(WriteFailure("sub/new.txt"), 0);
  // A directory in place of the file gives 75. A path that leads through a missing directory, or
  // through a plain file, gives 76.
  EXPECT_EQ(WriteFailure("sub"), 75);
  EXPECT_EQ(WriteFailure("missing/new.txt"), 76);
  EXPECT_EQ(WriteFailure("there.txt/new.txt"), 76);
  // The answer for new.txt must come without creating it.
  EXPECT_FALSE(dictumix::testing::FileExists("new.txt"));
}

}  // namespace
}  // namespace dictumix::quotes
