// The bulletin as a whole run of the built program leaves it: both display
// files and the redirected console output, byte for byte.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/render/bulletin_layout.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using namespace render_test;
using testing::Escaped;
using testing::ReadFile;
using testing::RunDictumix;
using testing::WriteFile;

// A configuration with the given header lines, naming the files below.
std::string Configuration(const std::string& header1, const std::string& header2) {
  return header1 + "\r\n" + header2 +
         "\r\nout.ans\r\nout.asc\r\nquotes.txt\r\nBefore the box\r\nAfter the box\r\n"
         "Words to think about\r\n\r\n\r\n";
}

// The box lines of the run, for the one quotation of quotes.txt.
std::vector<std::string> Box(const std::string& header) {
  return {TopBorder(),
          TitleLine(),
          header,
          SeparatorLine(),
          TextLine("Words to think about"),
          TextLine("Be kind."),
          TextLine("Always."),
          TextLine(std::string(64, ' ') + "- Anonymous"),
          BottomBorder()};
}

class BulletinRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile("quotes.txt", "Be kind.\xFE" "Always.\xFE\xFE\xFE\xFE\xFE- Anonymous\r\n");
    WriteFile("quote1.num", " 1 \r\n");
  }
  dictumix::testing::ScratchDirectory directory_;
};

TEST_F(BulletinRunTest, CompleteRunWritesBothFilesAndTheBoxLines) {
  WriteFile("bulletin.cfg", Configuration("Sysop news", "Line two"));
  const testing::RunResult result = RunDictumix({"bulletin.cfg"});
  EXPECT_EQ(result.exitStatus, 0);

  const auto box = Box(TextLine("Sysop news" + std::string(57, ' ') + "Line two"));
  // The ANSI colour of each line's inner part; empty for a line written whole.
  const std::string inner[] = {"", kBrightYellow, "", "", kBrightGreen,
                               kBrightYellow, kBrightYellow, kBrightWhite, ""};
  ASSERT_EQ(box.size(), std::size(inner));
  std::string plain = "Before the box\r\n", ansi = "Before the box\r\n", console;
  for (std::size_t i = 0; i < box.size(); ++i) {
    plain += Plain(box[i]);
    console += Plain(box[i]);
    ansi += inner[i].empty() ? AnsiWhole(box[i], i == 0) : AnsiFramed(box[i], inner[i]);
  }
  plain += "After the box\r\n";
  ansi += "After the box\r\n";
  EXPECT_EQ(ReadFile("out.asc"), plain) << Escaped(ReadFile("out.asc"));
  EXPECT_EQ(ReadFile("out.ans"), ansi) << Escaped(ReadFile("out.ans"));
  // The standard output is a pipe: only the box lines, no colour, no clearing.
  EXPECT_EQ(result.output, console) << Escaped(result.output);
}

TEST_F(BulletinRunTest, HeaderTooWideStopsAfterTheTitleLine) {
  WriteFile("bulletin.cfg", Configuration(std::string(30, 'h'), std::string(46, 'H')));
  WriteFile("out.ans", "old ANSI bulletin\r\n");
  const testing::RunResult result = RunDictumix({"bulletin.cfg"});
  EXPECT_EQ(result.exitStatus, 5);

  // The display files change at the regular end only: the old one stays,
  // and the missing one is still missing.
  EXPECT_EQ(ReadFile("out.ans"), "old ANSI bulletin\r\n");
  EXPECT_FALSE(testing::FileExists("out.asc"));
  // The lines shown, then the report alone.
  const std::string shown = Plain(TopBorder()) + Plain(TitleLine());
  ASSERT_GE(result.output.size(), shown.size()) << Escaped(result.output);
  EXPECT_EQ(result.output.substr(0, shown.size()), shown) << Escaped(result.output);
  EXPECT_TRUE(testing::EndsWithFailureReport(result.output.substr(shown.size()), "Illegal function call"));
  EXPECT_EQ(result.output.find("\r\n", shown.size() + 2), result.output.size() - 2) << Escaped(result.output);
}

}  // namespace
}  // namespace dictumix
