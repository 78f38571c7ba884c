/*
 * Checks how a run ends: the hooks called, the exit code returned and the text written to the
 * diagnostics sink. The tests drive a ProgramEnd through EndProgram or FailureEnd, with hooks that
 * leave traces or throw. A failure thrown in a hook sets the exit code only when the run had not
 * failed already.
 */
#include "runtime/program_end.h"

#include <gtest/gtest.h>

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
  // Declared before `end`, which is given its address: members are destroyed in reverse order, so
  // the sink outlives `end`.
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
  // One "b", not two: the first round stops at the throw before it reaches this hook, and only the
  // second round gets there.
  EXPECT_EQ(calls, "b");
  ASSERT_EQ(end.Failures().size(), 1u);
  EXPECT_EQ(end.Failures()[0].Number(), 61);
}

TEST_F(ProgramEndTest, AHookThatAlwaysFailsDoesNotHang) {
  end.RegisterEndHook([] { throw RunTimeError(75, {0x1100, 0x0030}); });
  EXPECT_EQ(end.FailureEnd(RunTimeError(5, {0x3000, 0x0010})), 5);
  // At least three: the 5 handed in and two or more 75s, so the hooks are tried again but not for
  // ever.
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
  // The same object is ended twice; the second end tells the warning added since the first.
  EXPECT_EQ(end.EndProgram(), 0);
  EXPECT_EQ(errors.text, "dictumix: q.txt:3: warning: the record holds a bare LF\n");
}

TEST_F(ProgramEndTest, AFailureWithoutADiagnosticIsToldByItsAddressAndMessage) {
  EXPECT_EQ(end.FailureEnd(RunTimeError(5, {0x1200, 0x0030})), 5);
  EXPECT_EQ(errors.text, "dictumix: address 1200:0030: Illegal function call\n");
}

}  // namespace
}  // namespace dictumix
