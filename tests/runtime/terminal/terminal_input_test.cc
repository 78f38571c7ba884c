/*
 * Checks which descriptor TerminalInput picks for reading keys, given input and output descriptors
 * and whether they are terminals, and checks SameDevice, which compares the devices behind two
 * descriptors. A pseudo-terminal, /dev/null and a pipe stand in for the standard streams. The
 * owned flag tells the caller whether the descriptor was opened for it and must be closed.
 */
#include "runtime/terminal/terminal_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::PseudoTerminal;

// Throws on failure, so the running test fails at once. The mode 0644 matters just with O_CREAT,
// which no caller here passes.
int OpenOrDie(const char* path, int flags) {
  const int fd = open(path, flags | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(path);
  return fd;
}

// Where the keys are read for each set-up of the standard streams.
TEST(TerminalInputTest, TheKeysAreReadOnTheOutputsTerminal) {
  PseudoTerminal pty(80, 25);
  const int null = OpenOrDie("/dev/null", O_RDONLY);
  // O_NOCTTY keeps this open from making the pseudo-terminal the test's controlling terminal.
  const int writeOnly = OpenOrDie(ttyname(pty.Slave()), O_WRONLY | O_NOCTTY);
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  enum class Reads { kInput, kOutput, kOpenedByName, kNone };
  struct InputCase {
    const char* name;
    int input, output;
    Reads reads;
  } cases[] = {
      {"the input a terminal", pty.Slave(), pipeEnds[1], Reads::kInput},
      {"the output a terminal open for reading too", null, pty.Slave(), Reads::kOutput},
      {"the output a terminal open for writing only", null, writeOnly, Reads::kOpenedByName},
      {"no terminal at all", null, pipeEnds[1], Reads::kNone},
  };
  for (const InputCase& c : cases) {
    // Starts as true, so the cases that expect false also prove that the call writes the flag.
    bool owned = true;
    const int keys = TerminalInput(c.input, c.output, isatty(c.input) == 1, isatty(c.output) == 1, owned);
    EXPECT_EQ(owned, c.reads == Reads::kOpenedByName) << c.name;
    switch (c.reads) {
      case Reads::kInput:
        EXPECT_EQ(keys, c.input) << c.name;
        break;
      case Reads::kOutput:
        EXPECT_EQ(keys, c.output) << c.name;
        break;
      case Reads::kOpenedByName:
        ASSERT_GE(keys, 0) << c.name;
        EXPECT_NE(keys, c.output) << c.name;
        EXPECT_TRUE(SameDevice(keys, c.output)) << c.name;
        EXPECT_FALSE(SameDevice(keys, null)) << c.name;
        // O_NONBLOCK is part of the expectation: a read with no key waiting fails with EAGAIN
        // instead of blocking.
        EXPECT_EQ(fcntl(keys, F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDONLY | O_NONBLOCK) << c.name;
        close(keys);
        break;
      case Reads::kNone:
        EXPECT_EQ(keys, -1) << c.name;
        break;
    }
  }
  for (int fd : {null, writeOnly, pipeEnds[0], pipeEnds[1]}) close(fd);
}

TEST(TerminalInputTest, SameDeviceTellsOneTerminalFromAnother) {
  PseudoTerminal one(80, 25), other(80, 25);
  const int again = OpenOrDie(ttyname(one.Slave()), O_RDONLY | O_NOCTTY);
  EXPECT_TRUE(SameDevice(again, one.Slave()));
  EXPECT_FALSE(SameDevice(again, other.Slave()));
  EXPECT_FALSE(SameDevice(again, 1000)) << "a closed descriptor";
  close(again);
}

}  // namespace
}  // namespace dictumix
