#include "runtime/program_end.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/console.h"

namespace dictumix {
namespace {

class ProgramEndTest : public ::testing::Test {
 protected:
  Console console{ConsoleSetup{}, nullptr, nullptr};
  ProgramEnd end{console, nullptr};
  std::string calls;
};

TEST_F(ProgramEndTest, RegularEndRunsEveryHookOnceInOrder) {
  end.RegisterEndHook([this] { calls += 'a'; });
  end.RegisterEndHook([this] { calls += 'b'; });
  EXPECT_EQ(end.EndProgram(), 0);
  EXPECT_EQ(calls, "ab");
  EXPECT_TRUE(end.Failures().empty());
}

TEST_F(ProgramEndTest, FailureEndExitsWithTheFailureNumber) {
  end.RegisterEndHook([this] { calls += 'a'; });
  EXPECT_EQ(end.FailureEnd(RunTimeError(53, {0x1100, 0x0010})), 53);
  EXPECT_EQ(calls, "a");
  ASSERT_EQ(end.Failures().size(), 1u);
  EXPECT_EQ(end.Failures()[0].Number(), 53);
}

TEST_F(ProgramEndTest, AFailureInsideAHookRunsTheHooksAgain) {
  int closings = 0;
  // The first round fails once, as a file given up on a full disk does; the
  // second round has nothing left to fail on.
  end.RegisterEndHook([&closings] {
    if (++closings == 1) throw RunTimeError(61, {0x1100, 0x0020});
  });
  end.RegisterEndHook([this] { calls += 'b'; });
  EXPECT_EQ(end.EndProgram(), 61);
  EXPECT_EQ(closings, 2);
  EXPECT_EQ(calls, "b");
  ASSERT_EQ(end.Failures().size(), 1u);
  EXPECT_EQ(end.Failures()[0].Number(), 61);
}

TEST_F(ProgramEndTest, AHookThatAlwaysFailsDoesNotHang) {
  end.RegisterEndHook([] { throw RunTimeError(75, {0x1100, 0x0030}); });
  EXPECT_EQ(end.FailureEnd(RunTimeError(5, {0x3000, 0x0010})), 5);
  EXPECT_GT(end.Failures().size(), 2u);
}

TEST(FailureReportTest, HasTheFixedFormAndMessages) {
  struct ReportCase {
    int number;
    FailureLocation where;
    const char* report;
  };
  static const ReportCase kCases[] = {
      {5, {0x3000, 0x00AB}, "\r\nIllegal function call in module DICTUM10 at address 3000:00AB\r\n"},
      {53, {0x1100, 0x0001}, "\r\nFile not found in module DICTUM10 at address 1100:0001\r\n"},
      {76, {0xFFFF, 0x0000}, "\r\nPath not found in module DICTUM10 at address FFFF:0000\r\n"},
      {75, {0x1100, 0x0F0E}, "\r\nPath/File access error in module DICTUM10 at address 1100:0F0E\r\n"},
      {99, {0x0001, 0x0002}, "\r\nUnprintable error in module DICTUM10 at address 0001:0002\r\n"},
  };
  for (const ReportCase& c : kCases) {
    EXPECT_EQ(FailureReport(RunTimeError(c.number, c.where)), c.report) << c.number;
  }
}

}  // namespace
}  // namespace dictumix
