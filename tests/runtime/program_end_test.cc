#include "runtime/program_end.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <string_view>

#include "runtime/console.h"

namespace dictumix {
namespace {

// Collects the diagnostics the ends write.
class Collected : public ByteSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

class ProgramEndTest : public ::testing::Test {
 protected:
  Console console{ConsoleSetup{}, nullptr, nullptr};
  Collected errors;
  ProgramEnd end{console, nullptr, &errors};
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

TEST_F(ProgramEndTest, FailureEndTellsTheWarningsThenEveryFailureAfterTheHooks) {
  end.Warn(Diagnostic{"quote1.num", 0, "the counter file holds no digit", ""});
  int closings = 0;
  end.RegisterEndHook([&] {
    // Nothing is told before the hooks have run.
    EXPECT_EQ(errors.text, "");
    if (++closings == 1) {
      throw RunTimeError(61, {0x1100, 0x00B0},
                         Diagnostic{"b.ans", 0, "writing the ANSI file", "No space left on device"});
    }
  });
  EXPECT_EQ(end.FailureEnd(RunTimeError(5, {0x1000, 0x0034}, Diagnostic{"b.cfg", 1, "too wide", ""})), 5);
  EXPECT_EQ(errors.text,
            "dictumix: quote1.num: warning: the counter file holds no digit\n"
            "dictumix: b.cfg:1: too wide\n"
            "dictumix: b.ans: No space left on device (writing the ANSI file)\n");
}

TEST_F(ProgramEndTest, RegularEndTellsTheWarningsOnly) {
  EXPECT_EQ(end.EndProgram(), 0);
  EXPECT_EQ(errors.text, "");
  end.Warn(Diagnostic{"q.txt", 3, "the record holds a bare LF", ""});
  EXPECT_EQ(end.EndProgram(), 0);
  EXPECT_EQ(errors.text, "dictumix: q.txt:3: warning: the record holds a bare LF\n");
}

TEST_F(ProgramEndTest, AFailureWithoutADiagnosticIsToldByItsAddressAndMessage) {
  EXPECT_EQ(end.FailureEnd(RunTimeError(5, {0x1200, 0x0030})), 5);
  EXPECT_EQ(errors.text, "dictumix: address 1200:0030: Illegal function call\n");
}

TEST(DiagnosticLineTest, ShowsEveryByteThatCouldDriveATerminalAsAnEscape) {
  struct LineCase {
    const char* name;
    Diagnostic diagnostic;
    bool warning;
    const char* line;
  };
  static const LineCase kCases[] = {
      {"plain", {"bbs.cfg", 0, "no line 3", ""}, false, "dictumix: bbs.cfg: no line 3\n"},
      {"with a line", {"q.txt", 12, "too wide", ""}, false, "dictumix: q.txt:12: too wide\n"},
      {"system reason", {"q.txt", 0, "the quote file", "No such file or directory"}, false,
       "dictumix: q.txt: No such file or directory (the quote file)\n"},
      {"reason alone", {"memory", 0, "", "Cannot allocate memory"}, false,
       "dictumix: memory: Cannot allocate memory\n"},
      {"warning", {"quote1.num", 0, "holds no digit", ""}, true, "dictumix: quote1.num: warning: holds no digit\n"},
      {"control bytes", {"a\x1B[2Jb\tc\nd\re\x7F", 0, "x", ""}, false,
       "dictumix: a\\x1B[2Jb\\tc\\nd\\re\\x7F: x\n"},
      {"UTF-8 kept", {"caf\xC3\xA9.txt", 0, "x", ""}, false, "dictumix: caf\xC3\xA9.txt: x\n"},
      {"C1 control in UTF-8", {"a\xC2\x9B" "1m", 0, "x", ""}, false, "dictumix: a\\xC2\\x9B1m: x\n"},
      {"lone high bytes", {"\xFE\xE9\xC3", 0, "x", ""}, false, "dictumix: \\xFE\\xE9\\xC3: x\n"},
      {"overlong", {"\xC0\xAF", 0, "x", ""}, false, "dictumix: \\xC0\\xAF: x\n"},
      {"NUL in the text", {"n", 0, std::string("a\0b", 3), ""}, false, "dictumix: n: a\\x00b\n"},
  };
  for (const LineCase& c : kCases) {
    EXPECT_EQ(DiagnosticLine(c.diagnostic, c.warning), c.line) << c.name;
  }
}

TEST(RunTimeErrorTest, CopiesShareTheDiagnosticAndAComposingThatFailsLeavesNone) {
  const RunTimeError error(53, {0x1100, 0x0010}, Diagnostic{"x", 0, "y", "z"});
  const RunTimeError copy = error;
  ASSERT_NE(copy.Detail(), nullptr);
  EXPECT_EQ(copy.Detail(), error.Detail());
  EXPECT_EQ(copy.Detail()->subject, "x");
  const RunTimeError failed = RunTimeError::With(53, {0x1100, 0x0010}, []() -> Diagnostic { throw std::bad_alloc(); });
  EXPECT_EQ(failed.Number(), 53);
  EXPECT_EQ(failed.Detail(), nullptr);
  EXPECT_EQ(DiagnosticOf(failed).subject, "address 1100:0010");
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
