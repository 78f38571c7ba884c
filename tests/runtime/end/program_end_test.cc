/*
 * Tests how a run ends: which exit status comes back, which diagnostics are written and what the
 * standard output receives. Hooks registered on a ProgramEnd run first; then the stored warnings
 * and failures are told, and the first failure gives the status. ProgramEndTest uses a console
 * without a terminal and looks at the diagnostics. EndOnTerminalTest puts a real Terminal over a
 * pipe, so that refused writes and the report's bytes can be seen.
 */
#include "runtime/end/program_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/terminal/terminal.h"
#include "tests/support/test_files.h"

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
  // Built from the console and the collecting sink, so it must stay declared after both. The null
  // stands where the other fixture passes its Terminal.
  ProgramEnd end{console, nullptr, &errors};
  std::string calls;
};

TEST_F(ProgramEndTest, RegularEndRunsEveryHookOnceInOrder) {
  end.RegisterEndHook([this] { calls += 'a'; });
  end.RegisterEndHook([this] { calls += 'b'; });
  EXPECT_EQ(end.EndProgram(), 0);
  EXPECT_EQ(calls, "ab");
  EXPECT_EQ(errors.text, "") << "no failure told";
}

TEST_F(ProgramEndTest, FailureEndExitsWithTheFailureNumber) {
  end.RegisterEndHook([this] { calls += 'a'; });
  // The failure number doubles as the exit status, and the two halves of the location become the
  // address 1100:0010.
  EXPECT_EQ(end.FailureEnd(RunTimeError(53, {0x1100, 0x0010})), 53);
  EXPECT_EQ(calls, "a");
  EXPECT_EQ(errors.text, "dictumix: address 1100:0010: File not found\n") << "one failure told";
}

TEST_F(ProgramEndTest, AFailureInsideAHookEndsTheRunWithItAndTheHooksAfterItStillRun) {
  int closings = 0;
  end.RegisterEndHook([&closings] {
    // Only the first call throws. Were the hook run again after its failure, the count would reach
    // 2 and the check below would catch it.
    if (++closings == 1) throw RunTimeError(61, {0x1100, 0x0020});
  });
  end.RegisterEndHook([this] { calls += 'b'; });
  EXPECT_EQ(end.EndProgram(), 61);
  EXPECT_EQ(closings, 1) << "every hook runs once";
  EXPECT_EQ(calls, "b");
  EXPECT_EQ(errors.text, "dictumix: address 1100:0020: Disk full\n");
}

TEST_F(ProgramEndTest, AHookThatFailsInTheFailureEndIsToldAfterTheFailure) {
  end.RegisterEndHook([] { throw RunTimeError(75, {0x1100, 0x0030}); });
  // The hook's failure 75 does not replace the 5 that ended the run; it is only told after it.
  EXPECT_EQ(end.FailureEnd(RunTimeError(5, {0x3000, 0x0010})), 5);
  EXPECT_EQ(errors.text,
            "dictumix: address 3000:0010: Illegal function call\n"
            "dictumix: address 1100:0030: Path/File access error\n");
}

TEST_F(ProgramEndTest, FailureEndTellsTheWarningsThenEveryFailureAfterTheHooks) {
  // Warn stores the text and writes nothing yet, as the first check inside the hook shows.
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
  // The end can be called again on the same object; the warning given in between is then told.
  end.Warn(Diagnostic{"q.txt", 3, "the record holds a bare LF", ""});
  EXPECT_EQ(end.EndProgram(), 0);
  EXPECT_EQ(errors.text, "dictumix: q.txt:3: warning: the record holds a bare LF\n");
}

TEST_F(ProgramEndTest, AFailureWithoutADiagnosticIsToldByItsAddressAndMessage) {
  EXPECT_EQ(end.FailureEnd(RunTimeError(5, {0x1200, 0x0030})), 5);
  EXPECT_EQ(errors.text, "dictumix: address 1200:0030: Illegal function call\n");
}

// A pipe as the standard output of a Terminal; without a reader, every
// write into it is refused.
class OutputPipe {
 public:
  explicit OutputPipe(bool reader) {
    if (pipe2(ends_, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
    // With the read end closed, a write fails with EPIPE, which is where the "Broken pipe"
    // expected further down comes from.
    if (!reader) Close(ends_[0]);
  }
  ~OutputPipe() {
    Close(ends_[0]);
    Close(ends_[1]);
  }
  // A copy would hold the same descriptors and close them a second time.
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;

  int WriteEnd() const { return ends_[1]; }
  // Closes the write end and returns all that was written (a pipe holds
  // far more than the ends write).
  std::string Drain() {
    // The reading loop stops only at end of file, which a pipe gives once no write end is open.
    // Without this close the read would block for good.
    Close(ends_[1]);
    std::string bytes;
    char block[4096];
    ssize_t n;
    while ((n = read(ends_[0], block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(n));
    return bytes;
  }

 private:
  // Takes the descriptor by reference and sets it to -1, so the destructor can run after Drain or
  // after a pipe without a reader and close nothing twice.
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int ends_[2] = {-1, -1};
};

// The ends over a real Terminal, its input /dev/null.
class EndOnTerminalTest : public ::testing::Test {
 protected:
  ~EndOnTerminalTest() override { close(input); }
  int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
};

TEST_F(EndOnTerminalTest, AConsoleThatFailedEndsTheRunWithItsFailureOnceTheHooksHaveRun) {
  const std::string kConsoleFailure = "dictumix: standard output: Broken pipe (writing the console's text)\n";
  struct EndCase {
    const char* name;
    bool regular;        // the regular end, else the failure end of failure 5
    int exitStatus;
    std::string errors;  // the diagnostics, in order
  } cases[] = {
      {"the regular end", true, 75, kConsoleFailure},
      {"the failure end of another failure", false, 5, "dictumix: b.cfg:1: too wide\n" + kConsoleFailure},
  };
  for (const EndCase& c : cases) {
    OutputPipe output(false);
    Terminal terminal(input, output.WriteEnd());
    Console console(terminal.Setup(), terminal.ScreenDisplay(), &terminal.RedirectedOutput());
    Collected errors;
    ProgramEnd end(console, &terminal, &errors);
    std::string calls;
    end.RegisterEndHook([&] {
      // The failures are told only after the hooks, so nothing may be there yet, even though the
      // console's write was refused before.
      EXPECT_EQ(errors.text, "") << c.name << ": the files are closed before anything is told";
      calls += 'a';
    });
    // The refused write does not throw here. The failure comes to light in the end, as status 75
    // if nothing else failed, or as a second diagnostic behind failure 5.
    console.ConsoleWriteLine(Text("refused"));
    const RunTimeError tooWide(5, {0x1000, 0x0034}, Diagnostic{"b.cfg", 1, "too wide", ""});
    EXPECT_EQ(c.regular ? end.EndProgram() : end.FailureEnd(tooWide), c.exitStatus) << c.name;
    EXPECT_EQ(calls, "a") << c.name;
    EXPECT_EQ(errors.text, c.errors) << c.name;
  }
}

TEST_F(EndOnTerminalTest, AWithheldReportLeavesTheStandardOutputWithoutAByte) {
  struct ReportCase {
    const char* name;
    bool withheld;
    std::string output;
  } cases[] = {
      {"withheld", true, ""},
      {"as usual", false, "\\x0D\\x0AFile already open in module DICTUM10 at address 2000:0110\\x0D\\x0A"},
  };
  for (const ReportCase& c : cases) {
    // The pipe is declared outside the inner block, so the console and the Terminal are gone
    // before Drain closes the descriptor they write to.
    OutputPipe output(true);
    {
      Terminal terminal(input, output.WriteEnd());
      Console console(terminal.Setup(), terminal.ScreenDisplay(), &terminal.RedirectedOutput());
      ProgramEnd end(console, &terminal);
      // Withholding affects the report alone; the exit status is 55 in both cases.
      if (c.withheld) end.WithholdReport();
      EXPECT_EQ(end.FailureEnd(RunTimeError(55, {0x2000, 0x0110})), 55) << c.name;
    }
    EXPECT_EQ(testing::Escaped(output.Drain()), c.output) << c.name;
  }
}

// The report on a redirected standard output, for each failure number.
TEST_F(EndOnTerminalTest, TheReportHasTheFixedFormAndMessages) {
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
  // Number 99 has no message of its own and is reported as unprintable, but still comes back as
  // the exit status.
  for (const ReportCase& c : kCases) {
    OutputPipe output(true);
    {
      Terminal terminal(input, output.WriteEnd());
      Console console(terminal.Setup(), terminal.ScreenDisplay(), &terminal.RedirectedOutput());
      ProgramEnd end(console, &terminal);
      EXPECT_EQ(end.FailureEnd(RunTimeError(c.number, c.where)), c.number);
    }
    EXPECT_EQ(testing::Escaped(output.Drain()), testing::Escaped(c.report)) << c.number;
  }
}

}  // namespace
}  // namespace dictumix
