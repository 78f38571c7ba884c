/*
 * Checks the terminal layer and the console on top of it by comparing the bytes that reach the
 * other end of a pseudo-terminal, pipe or device. In the pseudo-terminal tests a Terminal is built
 * on the slave, its Setup() and ScreenDisplay() feed a Console, and the test reads the master.
 * Reads consume the output, so each expectation starts where the previous one stopped and the
 * order of calls in a test matters. Later fixtures redirect the output, signal a forked child, and
 * run the built program, where the exit status and the restored terminal mode count as much as the
 * bytes.
 */
#include "runtime/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "runtime/console.h"
#include "runtime/cp437.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;
using testing::PseudoTerminal;

// Asks the terminal for its cursor position; the answer has the form ESC [ row ; column R. Open
// reads exactly these 4 bytes.
constexpr char kQuery[] = "\x1b[6n";
// Hides the cursor and limits scrolling to rows 1 to 24, so that row 25 stays put when the text
// area scrolls.
constexpr char kStart[] = "\x1b[?25l\x1b[1;24r";  // on 25 rows
// Resets the colours, saves the cursor, frees the scroll region, returns the cursor and shows it.
// The save and return are needed because resetting the region moves the cursor to the top left.
// The literals are split because "\x1b7" would be read as one longer hex escape.
constexpr char kRestore[] = "\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?25h";

// Whether `output` holds a byte ESC, or with `sgrOnly` an SGR sequence
// (ESC [ digits and semicolons m).
bool HasSequence(const std::string& output, bool sgrOnly) {
  // Each ESC is tried as the start of a sequence. ESC [0;96;44m runs through digits and semicolons
  // to the m and counts; ESC [1;24r stops at r, ESC [?25l stops at the question mark, and ESC 7
  // has no bracket, so the search goes on to the next ESC.
  for (std::size_t at = output.find('\x1b'); at != std::string::npos; at = output.find('\x1b', at + 1)) {
    if (!sgrOnly) return true;
    std::size_t i = at + 1;
    if (i >= output.size() || output[i] != '[') continue;
    // The cast keeps isdigit defined for bytes above 127, which may be negative as char.
    for (++i; i < output.size() && (std::isdigit(static_cast<unsigned char>(output[i])) || output[i] == ';');) ++i;
    if (i < output.size() && output[i] == 'm') return true;
  }
  return false;
}

// Builds the cursor placement sequence with the row first: Cup(5, 71) gives ESC [5;71H. Rows and
// columns count from 1.
std::string Cup(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  // A null `value` removes the variable, while "" sets it to an empty string; the NO_COLOR tests
  // depend on the difference.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, since setenv and unsetenv may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers here pass literals.
  const char* name_;
  // Empty when the variable was not set before, which makes the destructor unset it instead of
  // leaving an empty string.
  std::optional<std::string> old_;
};

// Samples the table where a slip would matter most: bytes below 32 and 127, which would act as
// controls if sent raw, and bytes from 128 up, which need multi-byte UTF-8. Byte 27, for instance,
// must give a left arrow and not ESC.
TEST(Cp437Test, BytesShowTheirCodePageCharacters) {
  struct GlyphCase {
    int byte;
    const char* utf8;
  } cases[] = {
      {0, " "},          {1, "\u263A"},  {2, "\u263B"},  {7, "\u2022"},  {8, "\u25D8"},
      {10, "\u25D9"},    {27, "\u2190"}, {31, "\u25BC"}, {65, "A"},      {127, "\u2302"},
      {128, "\u00C7"},   {176, "\u2591"}, {186, "\u2551"}, {187, "\u2557"}, {196, "\u2500"},
      {201, "\u2554"},   {205, "\u2550"}, {219, "\u2588"}, {224, "\u03B1"}, {254, "\u25A0"},
      {255, "\u00A0"},
  };
  for (const GlyphCase& c : cases) {
    EXPECT_EQ(Cp437Glyph(static_cast<unsigned char>(c.byte)), c.utf8) << "byte " << c.byte;
  }
}

// Looks at each UTF-8 byte of all 256 glyphs. Bytes of multi-byte characters are 0x80 or above and
// pass, so a failure means a raw control byte or DEL would reach the terminal.
TEST(Cp437Test, NoGlyphIsAControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(byte));
    ASSERT_FALSE(glyph.empty()) << "byte " << byte;
    for (char ch : glyph) {
      const auto b = static_cast<unsigned char>(ch);
      EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << byte << " gives " << Escaped(glyph);
    }
    if (byte >= 32 && byte < 127) {
      EXPECT_EQ(glyph, std::string(1, static_cast<char>(byte))) << "ASCII shows as itself";
    }
  }
}

// The real terminal layer on a pseudo-terminal of 80 by 25, as a user's
// xterm with colours.
class TerminalTest : public ::testing::Test {
 protected:
  // A terminal whose cursor-position query is answered with row, column, or
  // left unanswered for a row of 0. The query is read off.
  std::unique_ptr<Terminal> Open(int row, int column) {
    // The answer must be arranged before the Terminal exists, because its constructor already
    // sends the query.
    if (row > 0) pty.AnswerCursorQuery(row, column);
    auto terminal = std::make_unique<Terminal>(pty.Slave(), pty.Slave());
    EXPECT_EQ(pty.Read(4), kQuery);
    return terminal;
  }
  // A console drawn on `terminal`.
  static std::unique_ptr<Console> ConsoleOn(Terminal& terminal) {
    // The console is given the address of the terminal's redirected output, so the terminal has to
    // live longer. The tests declare the terminal first, and locals are destroyed in reverse
    // order.
    return std::make_unique<Console>(terminal.Setup(), terminal.ScreenDisplay(),
                                     &terminal.RedirectedOutput());
  }
  // The next bytes, as many as `expected` has.
  std::string Next(const std::string& expected) { return pty.Read(expected.size()); }

  // The fixture's members are set up before the test body runs, so a Terminal built there finds
  // TERM as xterm and no NO_COLOR, whatever the environment of the test run.
  ScopedVariable term{"TERM", "xterm"};
  ScopedVariable noColour{"NO_COLOR", nullptr};
  PseudoTerminal pty{80, 25};
};

TEST_F(TerminalTest, SetupTakesTheSizeAndTheCursorFromTheTerminal) {
  // The last rows show the limits: a reported size of 0 by 0 falls back to 80 by 25, and 300 by 1
  // becomes 255 by 2, which also pulls the answered column 290 back to 255. Without an answer the
  // cursor is taken to be on the bottom row, column 1.
  struct SetupCase {
    const char* name;
    int columns, rows;    // as the terminal reports
    int answerRow, answerColumn;  // 0: no answer
    int width, height, row, column;
  } cases[] = {
      {"80 by 25, cursor on row 5", 80, 25, 5, 1, 80, 25, 5, 1},
      {"60 columns", 60, 25, 3, 10, 60, 25, 3, 10},
      {"no answer: the bottom row", 80, 25, 0, 0, 80, 25, 25, 1},
      {"no size: 80 by 25", 0, 0, 2, 1, 80, 25, 2, 1},
      {"wide and flat", 300, 1, 1, 290, 255, 2, 1, 255},
  };
  for (const SetupCase& c : cases) {
    pty.SetSize(c.columns, c.rows);
    std::unique_ptr<Terminal> terminal = Open(c.answerRow, c.answerColumn);
    const ConsoleSetup setup = terminal->Setup();
    EXPECT_EQ(setup.Width, c.width) << c.name;
    EXPECT_EQ(setup.Height, c.height) << c.name;
    EXPECT_EQ(setup.CursorRow, c.row) << c.name;
    EXPECT_EQ(setup.CursorColumn, c.column) << c.name;
    EXPECT_FALSE(setup.OutputRedirected) << c.name;
    EXPECT_FALSE(setup.InputRedirected) << c.name;
    EXPECT_FALSE(setup.PlainOutput) << c.name;
    EXPECT_NE(terminal->ScreenDisplay(), nullptr) << c.name;
    // An answer in time ends the query's raw mode at once; without one, echo
    // stays off so that a late answer cannot show, until Restore.
    EXPECT_EQ(pty.Cooked(), c.answerRow > 0) << c.name;
    terminal->Restore();
    EXPECT_TRUE(pty.Cooked()) << c.name;
  }
}

TEST_F(TerminalTest, TextBytesShowAsGlyphsNeverAsControls) {
  std::unique_ptr<Terminal> terminal = Open(5, 1);
  std::unique_ptr<Console> console = ConsoleOn(*terminal);
  // The ESC byte comes out as a left arrow, so the "[2J" after it is ordinary text and clears
  // nothing.
  console->ConsoleWrite(Text("\x01\x1b[2J\x7f\xba\xc9\xfe"));
  const std::string expected = std::string(kStart) + Cup(5, 1) + "\x1b[0m" +
                               "\u263A\u2190[2J\u2302\u2551\u2554\u25A0";
  EXPECT_EQ(Escaped(Next(expected)), Escaped(expected));
  // The explicit length 3 carries the zero byte into the text; a plain literal would end at it.
  console->ConsoleWrite(Text(std::string_view("a\0b", 3)));
  EXPECT_EQ(Escaped(Next("a b")), "a b") << "byte 0 is a blank cell";
}

TEST_F(TerminalTest, ColoursAreSgrSequencesOnlyWhenTheyChange) {
  std::unique_ptr<Terminal> terminal = Open(2, 1);
  std::unique_ptr<Console> console = ConsoleOn(*terminal);
  console->ConsoleWrite(Text("x"));
  const std::string first = std::string(kStart) + Cup(2, 1) + "\x1b[0mx";
  EXPECT_EQ(Escaped(Next(first)), Escaped(first));
  // The cases run in order on one console, and each expectation depends on the colours left by the
  // one before. The code page's colour numbers have red and blue swapped against SGR: 11 is 8 + 3,
  // and 3 becomes 6, giving 96; background 1 becomes 4, giving 44. Adding 16 to the foreground
  // means blinking, so 30 is 14 with a 5 appended. Every nonempty sequence starts with 0, which
  // drops attributes such as an earlier blink.
  struct SgrCase {
    int foreground, background;
    const char* sgr;  // before the next "x"
  } cases[] = {
      {11, 1, "\x1b[0;96;44m"},    // bright cyan on blue, the frame
      {14, 1, "\x1b[0;93;44m"},    // yellow on blue
      {14, 1, ""},                 // unchanged: nothing sent
      {30, 1, "\x1b[0;93;44;5m"},  // blinking yellow on blue
      {23, 0, "\x1b[0;5m"},        // blinking, the terminal's own colours
      {7, 0, "\x1b[0m"},           // the start colours: the terminal's own
      {0, 7, "\x1b[0;30;47m"},     {8, 4, "\x1b[0;90;41m"},
      {12, 3, "\x1b[0;91;46m"},    {6, 2, "\x1b[0;33;42m"},
      {15, 13, "\x1b[0;97;45m"},   // background 13 shows as 5, magenta
  };
  for (const SgrCase& c : cases) {
    console->SetColour(c.foreground, c.background);
    console->ConsoleWrite(Text("x"));
    const std::string expected = std::string(c.sgr) + "x";
    EXPECT_EQ(Escaped(Next(expected)), Escaped(expected)) << c.foreground << " on " << c.background;
  }
  // Nothing may follow the last case; surplus bytes would otherwise go unseen, since Next reads
  // only as many as expected.
  EXPECT_EQ(Escaped(pty.ReadFor(0.1)), "");
}

TEST_F(TerminalTest, TheCursorIsPlacedAnewAfterTheLastColumn) {
  std::unique_ptr<Terminal> terminal = Open(5, 71);
  std::unique_ptr<Console> console = ConsoleOn(*terminal);
  // Ten characters from column 71 fill columns 71 to 80. A terminal then holds its cursor at the
  // right edge in a pending wrap, so the next character needs an explicit placement on row 6.
  console->ConsoleWrite(Text("0123456789"));
  const std::string full = std::string(kStart) + Cup(5, 71) + "\x1b[0m0123456789";
  EXPECT_EQ(Escaped(Next(full)), Escaped(full)) << "the full row leaves the cursor where it is";
  console->ConsoleWrite(Text("b"));
  EXPECT_EQ(Escaped(Next(Cup(6, 1) + "b")), Escaped(Cup(6, 1) + "b"));
  // After "b" the cursor is at row 6, column 2. The first 0x1D moves it to column 1, the second
  // wraps back to row 5, column 80.
  console->ConsoleWrite(Text("\x1d\x1d"));  // two columns left
  EXPECT_EQ(Escaped(Next(Cup(5, 80))), Escaped(Cup(5, 80)));
}

TEST_F(TerminalTest, TheTextAreaScrollsInsideItsRegion) {
  std::unique_ptr<Terminal> terminal = Open(24, 1);
  std::unique_ptr<Console> console = ConsoleOn(*terminal);
  console->ConsoleWriteLine(Text("x"));
  // A line feed scrolls the region only when the cursor is on its last row, hence the placement on
  // row 24 before "\n". The one after it sets the cursor for the next write.
  const std::string plain =
      std::string(kStart) + Cup(24, 1) + "\x1b[0mx" + Cup(24, 1) + "\n" + Cup(24, 1);
  EXPECT_EQ(Escaped(Next(plain)), Escaped(plain));
  console->SetColour(14, 1);
  console->ConsoleWriteLine(Text("y"));
  // The new row is blue: blanks fill it on terminals that erase in the
  // default colours.
  const std::string blue = "\x1b[0;93;44my" + Cup(24, 1) + "\n" + Cup(24, 1) +
                           std::string(80, ' ') + Cup(24, 1);
  EXPECT_EQ(Escaped(Next(blue)), Escaped(blue));
}

// The assumed position is row 25, which lies outside the text area. The first write therefore
// scrolls rows 1 to 24 by one and starts on row 24, whatever was shown there before.
TEST_F(TerminalTest, WithoutAnAnswerTheFirstWriteScrollsOnceFromTheBottomRow) {
  std::unique_ptr<Terminal> terminal = Open(0, 0);
  std::unique_ptr<Console> console = ConsoleOn(*terminal);
  console->ConsoleWrite(Text("A"));
  const std::string expected =
      std::string(kStart) + "\x1b[0m" + Cup(24, 1) + "\n" + Cup(24, 1) + "A";
  EXPECT_EQ(Escaped(Next(expected)), Escaped(expected));
}

TEST_F(TerminalTest, ALateAnswerIsNeitherShownNorLeftForTheShell) {
  std::unique_ptr<Terminal> terminal = Open(0, 0);
  // Plays the terminal's answer after the constructor has given up waiting. The newline completes
  // a line, so the bytes can be counted as pending in canonical mode too.
  pty.Type("\x1b[25;1R\n");
  int pending = 0;
  // Input typed at the master may take a moment to reach the slave, so this polls for up to about
  // 5 seconds. Restoring earlier could make the test pass with nothing to discard.
  for (int tries = 0; tries < 500 && pending == 0; ++tries) {
    ioctl(pty.Slave(), FIONREAD, &pending);
    if (pending == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(pending, 0);
  terminal->Restore();
  ioctl(pty.Slave(), FIONREAD, &pending);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(Escaped(pty.ReadFor(0.1)), "") << "not echoed";
  EXPECT_TRUE(pty.Cooked());
}

// On 4 rows the scroll region is 1 to 3. Clearing still covers row 4: in blue, each of the four
// rows is placed and filled with 60 blanks, because a terminal may erase in its default colours.
// The cursor ends at the top left either way.
TEST_F(TerminalTest, ClearingErasesInTheDefaultColoursAndFillsOthers) {
  pty.SetSize(60, 4);
  std::unique_ptr<Terminal> terminal = Open(2, 5);
  std::unique_ptr<Console> console = ConsoleOn(*terminal);
  console->ClearScreen();
  const std::string plain = "\x1b[?25l\x1b[1;3r\x1b[0m\x1b[2J" + Cup(1, 1);
  EXPECT_EQ(Escaped(Next(plain)), Escaped(plain));
  console->SetColour(11, 1);
  console->ClearScreen();
  std::string blue = "\x1b[0;96;44m\x1b[2J";
  for (int row = 1; row <= 4; ++row) blue += Cup(row, 1) + std::string(60, ' ');
  blue += Cup(1, 1);
  EXPECT_EQ(Escaped(Next(blue)), Escaped(blue));
}

// Byte 7 has a glyph in the code page table, but in console output it rings: BEL goes out between
// the letters with no colour or cursor sequence around it.
TEST_F(TerminalTest, TheBellIsTheBelByte) {
  std::unique_ptr<Terminal> terminal = Open(3, 1);
  std::unique_ptr<Console> console = ConsoleOn(*terminal);
  console->ConsoleWrite(Text("a\ab"));
  const std::string expected = std::string(kStart) + Cup(3, 1) + "\x1b[0ma\ab";
  EXPECT_EQ(Escaped(Next(expected)), Escaped(expected));
}

TEST_F(TerminalTest, RestorePutsTheTerminalBackOnce) {
  std::unique_ptr<Terminal> terminal = Open(3, 1);
  std::unique_ptr<Console> console = ConsoleOn(*terminal);
  console->SetColour(11, 1);
  console->ConsoleWrite(Text("a"));
  // Takes the drawing off the pseudo-terminal, so that the next read begins with what Restore
  // sends.
  pty.Read(std::string(kStart).size() + Cup(3, 1).size() + std::string("\x1b[0;96;44ma").size());
  terminal->Restore();
  EXPECT_EQ(Escaped(Next(kRestore)), Escaped(kRestore));
  terminal->Restore();
  EXPECT_EQ(Escaped(pty.ReadFor(0.1)), "") << "a second Restore sends nothing";
  EXPECT_TRUE(pty.Cooked());
}

// The start sequence goes out only with the first drawing. Without one there is nothing to undo,
// and neither Restore nor the destructor may send a byte.
TEST_F(TerminalTest, ATerminalNeverDrawnOnIsLeftAlone) {
  std::unique_ptr<Terminal> terminal = Open(3, 1);
  terminal->Restore();
  terminal.reset();
  EXPECT_EQ(Escaped(pty.ReadFor(0.1)), "");
}

TEST_F(TerminalTest, TheFailureEndReportsInDefaultColoursAndWaitsForAKey) {
  std::unique_ptr<Terminal> terminal = Open(3, 1);
  std::unique_ptr<Console> console = ConsoleOn(*terminal);
  ProgramEnd end(*console, terminal.get());
  console->SetColour(11, 1);
  console->ConsoleWrite(Text("ab"));
  const std::string drawn = std::string(kStart) + Cup(3, 1) + "\x1b[0;96;44mab";
  EXPECT_EQ(Escaped(Next(drawn)), Escaped(drawn));

  // Types until the wait has taken a key: keys typed before it are discarded.
  std::atomic<bool> ended{false};
  // FailureEnd blocks until a key arrives, so the key has to come from another thread.
  std::thread typist([&] {
    while (!ended) {
      // ICANON is off only during a raw mode such as the key wait, so nothing is typed while the
      // terminal is still in line mode.
      if ((pty.Modes().c_lflag & ICANON) == 0) pty.Type("k");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // The failure number 53 comes back as the exit status, and the segment and offset appear in the
  // report as 1100:0010.
  const int status = end.FailureEnd(RunTimeError(53, {0x1100, 0x0010}));
  ended = true;
  typist.join();

  EXPECT_EQ(status, 53);
  const std::string expected = std::string("\x1b[0m") +
                               "\r\nFile not found in module DICTUM10 at address 1100:0010\r\n" +
                               "\r\nHit any key to return to system" + "\r\n" + kRestore;
  EXPECT_EQ(Escaped(Next(expected)), Escaped(expected));
  EXPECT_TRUE(pty.Cooked());
}

TEST_F(TerminalTest, TheKeyWaitEndsWhenTheTerminalHangsUp) {
  std::unique_ptr<Terminal> terminal = Open(3, 1);
  // With the master gone no key can arrive any more, so returning from WaitForKey is itself the
  // result.
  pty.CloseMaster();
  terminal->WaitForKey();  // returns instead of waiting for ever
  SUCCEED();
}

TEST_F(TerminalTest, NoColourKeepsGlyphsAndPlacesButSendsNoSgr) {
  struct NoColourCase {
    // An empty NO_COLOR counts as not set, so the second case still expects colours.
    const char* value;
    bool colours;
  } cases[] = {{"1", false}, {"", true}};
  for (const NoColourCase& c : cases) {
    // Has to be set before Open builds the Terminal, and hides the fixture's setting until the end
    // of this round.
    ScopedVariable noColourSet("NO_COLOR", c.value);
    std::unique_ptr<Terminal> terminal = Open(3, 1);
    std::unique_ptr<Console> console = ConsoleOn(*terminal);
    console->SetColour(11, 1);
    console->ConsoleWrite(Text("\xc9\xcd"));
    const std::string sgr = c.colours ? "\x1b[0;96;44m" : "";
    const std::string expected = std::string(kStart) + Cup(3, 1) + sgr + "\u2554\u2550";
    EXPECT_EQ(Escaped(Next(expected)), Escaped(expected)) << "NO_COLOR=" << c.value;
    terminal->WriteReport("\r\nreport");
    const std::string report = std::string(c.colours ? "\x1b[0m" : "") + "\r\nreport";
    EXPECT_EQ(Escaped(Next(report)), Escaped(report)) << "NO_COLOR=" << c.value;
    terminal->Restore();
    // Without colours only the leading reset is dropped; the scroll region and the cursor are
    // still put back.
    const std::string restore = c.colours ? kRestore : "\x1b" "7\x1b[r\x1b" "8\x1b[?25h";
    EXPECT_EQ(Escaped(Next(restore)), Escaped(restore)) << "NO_COLOR=" << c.value;
  }
}

TEST_F(TerminalTest, ADumbTerminalGetsPlainLinesOfGlyphs) {
  ScopedVariable dumb("TERM", "dumb");
  // Built directly and not through Open, which would wait for a cursor query that a dumb terminal
  // is not sent.
  Terminal terminal(pty.Slave(), pty.Slave());
  const ConsoleSetup setup = terminal.Setup();
  EXPECT_TRUE(setup.PlainOutput);
  EXPECT_FALSE(setup.OutputRedirected) << "the key prompt still treats it as the terminal";
  EXPECT_EQ(terminal.ScreenDisplay(), nullptr);
  Console console(setup, terminal.ScreenDisplay(), &terminal.RedirectedOutput());
  console.SetColour(11, 1);
  console.ClearScreen();
  // The length 13 includes the zero byte. That byte is dropped, the bell and tab pass through, the
  // form feed becomes a line end, and ESC shows as an arrow, so no control sequence forms.
  console.ConsoleWriteLine(Text(std::string_view("\xc9\xcd\xbb \x1b[H\x07\t\0x\x0cy", 13)));
  const std::string expected = "\u2554\u2550\u2557 \u2190[H\a\tx\r\ny\r\n";
  EXPECT_EQ(Escaped(Next(expected)), Escaped(expected)) << "no query, no clearing, no colours";
  terminal.WriteReport("\r\nreport");
  terminal.Restore();
  EXPECT_EQ(Escaped(pty.ReadFor(0.1)), "\\x0D\\x0Areport");
}

class RedirectedTerminalTest : public ::testing::Test {
 protected:
  static int OpenOrDie(const char* path, int flags) {
    const int fd = open(path, flags | O_CLOEXEC);
    // Throws because googletest's fatal assertions work only in functions that return void, and
    // this one returns the descriptor.
    if (fd < 0) throw std::runtime_error(path);
    return fd;
  }
  int input = OpenOrDie("/dev/null", O_RDONLY);
  ~RedirectedTerminalTest() override { close(input); }
};

TEST_F(RedirectedTerminalTest, APipeTakesEveryByteAsItIs) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string received;
  // The reader must run alongside the writer: the large write below would otherwise fill the pipe
  // and block for good.
  std::thread reader([&] {
    char bytes[65536];
    ssize_t n;
    while ((n = read(fds[0], bytes, sizeof bytes)) > 0) received.append(bytes, static_cast<std::size_t>(n));
  });
  {
    Terminal terminal(input, fds[1]);
    const ConsoleSetup setup = terminal.Setup();
    EXPECT_TRUE(setup.OutputRedirected);
    EXPECT_TRUE(setup.InputRedirected);
    EXPECT_EQ(setup.Width, 80);
    EXPECT_EQ(terminal.ScreenDisplay(), nullptr);
    Console console(setup, terminal.ScreenDisplay(), &terminal.RedirectedOutput());
    console.SetColour(11, 1);
    console.ConsoleWriteLine(Text("\xc9\x1b[m"));
    const std::string big(1 << 20, 'z');  // far more than a pipe holds at once
    terminal.RedirectedOutput().Write(big);
    terminal.WriteReport("\r\nreport\r\n");
    terminal.Restore();
  }
  // The Terminal is gone by now, so this closes the last write end. The reader sees the end of the
  // pipe only then; joining before it would hang.
  close(fds[1]);
  reader.join();
  close(fds[0]);
  // Six bytes for the line (0xC9, ESC, "[m" and CR LF), 1048576 for the large write and ten for
  // the report. The colour change adds none, and 0xC9 stays one byte instead of becoming a UTF-8
  // glyph.
  EXPECT_EQ(received.size(), 6u + (1u << 20) + 10u);
  EXPECT_EQ(Escaped(received.substr(0, 6)), Escaped("\xc9\x1b[m\r\n"));
  EXPECT_EQ(Escaped(received.substr(received.size() - 10)), "\\x0D\\x0Areport\\x0D\\x0A");
}

TEST_F(RedirectedTerminalTest, AnOutputThatRefusesBytesIsAFailure) {
  // The expected number also selects the setup: 61 for a device that is always full, 75 for a pipe
  // whose read end is closed before the first write.
  struct RefusingCase {
    const char* name;
    int number;
  } cases[] = {{"/dev/full", 61}, {"a pipe without a reader", 75}};
  for (const RefusingCase& c : cases) {
    int fds[2] = {-1, -1};
    int output;
    if (c.number == 61) {
      output = OpenOrDie("/dev/full", O_WRONLY);
    } else {
      ASSERT_EQ(pipe(fds), 0);
      close(fds[0]);
      output = fds[1];
    }
    Terminal terminal(input, output);
    Console console(terminal.Setup(), terminal.ScreenDisplay(), &terminal.RedirectedOutput());
    // Stays 0 when nothing is thrown, which then fails the comparison below.
    int number = 0;
    try {
      console.ConsoleWriteLine(Text("lost"));
    } catch (const RunTimeError& error) {
      number = error.Number();
      EXPECT_EQ(error.Where().segment, 0x1200) << c.name;
    }
    EXPECT_EQ(number, c.number) << c.name << ": the process is not ended by SIGPIPE either";
    // Writes to the same broken output; an exception here would fail the test.
    terminal.WriteReport("the report cannot fail");
    // For the pipe this is fds[1], and the read end is already closed, so one close is enough in
    // both cases.
    close(output);
  }
}

// A child process draws on the pseudo-terminal and waits for a key; the
// parent sends it `signal`.
class TerminalSignalTest : public ::testing::TestWithParam<int> {
 protected:
  ScopedVariable term{"TERM", "xterm"};
  ScopedVariable noColour{"NO_COLOR", nullptr};
  PseudoTerminal pty{80, 25};
};

TEST_P(TerminalSignalTest, EndingSignalsPutTheTerminalBackFirst) {
  const int signal = GetParam();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No exception may carry the forked child back into the test framework, which would run on in
    // two processes. For the same reason it leaves by _exit, and 99 cannot be mistaken for an end
    // by signal.
    try {
      Terminal terminal(pty.Slave(), pty.Slave());
      Console console(terminal.Setup(), terminal.ScreenDisplay(), &terminal.RedirectedOutput());
      console.SetColour(14, 1);
      console.ConsoleWrite(Text("drawn"));
      terminal.WaitForKey();
    } catch (...) {
    }
    _exit(99);
  }
  // The cursor query's raw mode comes and goes first; then the drawing and
  // the key wait.
  std::string output = pty.ReadUntil("drawn");
  ASSERT_NE(output.find("drawn"), std::string::npos) << Escaped(output);
  ASSERT_TRUE(pty.WaitForRawMode());
  // If either of these ended the child, the status would be 130 or 131 and not the expected 143
  // for SIGTERM or 129 for SIGHUP.
  kill(child, SIGINT);  // ignored while the program runs
  kill(child, SIGQUIT);
  kill(child, signal);
  EXPECT_EQ(testing::WaitForProcess(child), 128 + signal) << "ends by the signal's own action";
  output += pty.ReadFor(0.2);
  ASSERT_GE(output.size(), std::string(kRestore).size());
  // Only the tail is compared, since the drawing comes before it.
  EXPECT_EQ(Escaped(output.substr(output.size() - std::string(kRestore).size())), Escaped(kRestore))
      << Escaped(output);
  EXPECT_TRUE(pty.Cooked()) << "the key wait's raw mode is undone";
}

INSTANTIATE_TEST_SUITE_P(TermAndHangUp, TerminalSignalTest, ::testing::Values(SIGTERM, SIGHUP));

// The built program on a pseudo-terminal.
class ProgramOnTerminalTest : public ::testing::Test {
 protected:
  // Runs the program and reads all it writes; the exit status goes to `status`.
  std::string Run(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, int answerRow, int& status) {
    if (answerRow > 0) pty.AnswerCursorQuery(answerRow, 1);
    const pid_t pid = pty.Spawn(arguments, environment);
    // The parent's own copy of the slave has to go, or the master would not see the end when the
    // program exits.
    pty.CloseSlave();
    // Reads before waiting, because a program with much output could block on a full terminal
    // buffer and never exit.
    std::string output = pty.ReadToEnd();
    status = testing::WaitForProcess(pid);
    return output;
  }
  testing::ScratchDirectory directory;
  PseudoTerminal pty{80, 25};
};

TEST_F(ProgramOnTerminalTest, TheBannerIsDrawnBelowTheCursorAndTheTerminalPutBack) {
  int status = -1;
  const std::string output = Run({}, {"TERM=xterm"}, 3, status);
  EXPECT_EQ(status, 0);
  // The banner begins with a line end, so its text starts on row 4 after an answered row 3.
  const std::string start = std::string(kQuery) + kStart + Cup(4, 1) + "\x1b[0mDICTUMIX.EXE  version 1.0" +
                            Cup(5, 1);
  EXPECT_EQ(Escaped(output.substr(0, start.size())), Escaped(start));
  // Eleven lines from row 3: the cursor ends on row 14, and the terminal
  // gets its cursor mark, whole scroll region and colours back.
  const std::string end = Cup(14, 1) + kRestore;
  ASSERT_GE(output.size(), end.size());
  EXPECT_EQ(Escaped(output.substr(output.size() - end.size())), Escaped(end));
  EXPECT_TRUE(pty.Cooked());
}

TEST_F(ProgramOnTerminalTest, WithoutAnAnswerTheBannerStartsOnTheLastTextRow) {
  int status = -1;
  const std::string output = Run({}, {"TERM=xterm"}, 0, status);
  EXPECT_EQ(status, 0);
  const std::string start = std::string(kQuery) + kStart + "\x1b[0m" + Cup(24, 1) + "\n";
  EXPECT_EQ(Escaped(output.substr(0, start.size())), Escaped(start));
  EXPECT_NE(output.find(Cup(24, 1) + "DICTUMIX.EXE  version 1.0"), std::string::npos)
      << Escaped(output);
  // Searches for any placement on row 25; the cursor sequences ESC [?25l and ESC [?25h do not
  // match because of their question mark.
  EXPECT_EQ(output.find("\x1b[25;"), std::string::npos) << "the bottom row is never written";
}

TEST_F(ProgramOnTerminalTest, PlainAndColourlessTerminalsGetNoSuchSequences) {
  struct ConventionCase {
    const char* variable;
    bool sgrOnly;  // no SGR sequence; otherwise no ESC at all
    const char* present;
  } cases[] = {
      {"TERM=dumb", false, "\r\nDICTUMIX.EXE  version 1.0\r\n"},
      {"NO_COLOR=1", true, "DICTUMIX.EXE  version 1.0"},
  };
  for (const ConventionCase& c : cases) {
    PseudoTerminal own(80, 25);
    own.AnswerCursorQuery(3, 1);
    // Sets the other variable to a neutral value, so that each case tests one convention: an empty
    // NO_COLOR counts as unset, and xterm would otherwise get colours.
    const pid_t pid = own.Spawn({}, {c.variable, std::string(c.variable).rfind("TERM", 0) == 0
                                                     ? "NO_COLOR="
                                                     : "TERM=xterm"});
    own.CloseSlave();
    const std::string output = own.ReadToEnd();
    EXPECT_EQ(testing::WaitForProcess(pid), 0) << c.variable;
    EXPECT_FALSE(HasSequence(output, c.sgrOnly)) << c.variable << ": " << Escaped(output);
    EXPECT_NE(output.find(c.present), std::string::npos) << c.variable << ": " << Escaped(output);
  }
}

TEST_F(ProgramOnTerminalTest, AFailureWaitsForAKeyAndEndsWithTheTerminalCooked) {
  const pid_t pid = pty.Spawn({"nosuch.cfg"}, {"TERM=xterm"});
  const std::string report = pty.ReadUntil("Hit any key to return to system");
  EXPECT_NE(report.find("\x1b[0m\r\nFile not found in module DICTUM10 at address "), std::string::npos)
      << Escaped(report);
  ASSERT_TRUE(pty.WaitForRawMode());
  // Keys typed before the wait begins are discarded, so "k" is repeated until the program writes
  // again, which shows that it took one. The limit of 500 tries of 20 milliseconds gives up after
  // about 10 seconds.
  for (int tries = 0; tries < 500 && pty.ReadFor(0.02).empty(); ++tries) pty.Type("k");
  EXPECT_EQ(testing::WaitForProcess(pid), 53);
  EXPECT_TRUE(pty.Cooked());
}

TEST_F(ProgramOnTerminalTest, SigtermAtTheKeyPromptPutsTheTerminalBack) {
  const pid_t pid = pty.Spawn({"nosuch.cfg"}, {"TERM=xterm"});
  pty.ReadUntil("Hit any key to return to system");
  ASSERT_TRUE(pty.WaitForRawMode());
  kill(pid, SIGTERM);
  // The program ends with 143 and not with 53, the status it would give after a key.
  EXPECT_EQ(testing::WaitForProcess(pid), 128 + SIGTERM);
  EXPECT_TRUE(pty.Cooked());
}

}  // namespace
}  // namespace dictumix
