/*
 * Draws a prepared bulletin into gathered display files and then ends the run, checking that the
 * old files stay readable until FinishRun, and that afterwards both hold the new bulletin, their
 * numbers are released and the console's colours are reset.
 */
#include "render/regular_end.h"

#include <gtest/gtest.h>

#include <string>

#include "render/bulletin_drawing.h"
#include "tests/render/bulletin_layout.h"
#include "tests/render/prepared_bulletin.h"
#include "tests/support/raised_failure.h"
#include "tests/support/run_fixture.h"

namespace dictumix {
namespace {

using namespace render_test;
using testing::Escaped;
using testing::ReadFile;
using testing::WriteFile;

TEST(RegularEndTest, TheDisplayFilesChangeOnlyAtTheEndAndTheConsoleIsLeftLightGreyOnBlack) {
  testing::RunFixture f;
  WriteFile(kAnsiName, "the old ANSI bulletin\r\n");
  WriteFile(kPlainName, "the old plain bulletin\r\n");
  const BulletinInput input;
  PrepareRun(f.state, input, DisplayFiles::kGathered);
  DrawBulletin(f.state);
  EXPECT_EQ(ReadFile(kAnsiName), "the old ANSI bulletin\r\n") << "a reader sees the old bulletin while it is drawn";
  EXPECT_EQ(ReadFile(kPlainName), "the old plain bulletin\r\n");

  // The drawing leaves 11 on 1, which is 1 * 16 + 11 = 0x1B, so the 7 read after FinishRun can
  // only come from the ending.
  ASSERT_EQ(f.console.State().Attribute, 0x1B);

  EXPECT_EQ(FinishRun(f.state), 0);

  EXPECT_EQ(f.console.State().Attribute, 7) << "light grey on black after a complete run";
  const std::string before = input.pre + kLineEnd;
  const std::string after = input.post + kLineEnd;
  EXPECT_EQ(ReadFile(kPlainName), before + PlainBox(DefaultBox()) + after) << Escaped(ReadFile(kPlainName));
  EXPECT_EQ(ReadFile(kAnsiName), before + AnsiBox(DefaultBox()) + after) << Escaped(ReadFile(kAnsiName));
  // The state still holds both numbers after the run, so they can be used here to ask whether the
  // files behind them were closed.
  EXPECT_FALSE(testing::NumberInUse(f.files, f.state.AnsiFile));
  EXPECT_FALSE(testing::NumberInUse(f.files, f.state.PlainFile));
}

}  // namespace
}  // namespace dictumix
