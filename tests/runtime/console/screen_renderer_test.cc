/*
 * Drives a ScreenRenderer through a Console and compares the exact bytes meant for the terminal.
 * Open joins the two, console operations end up as writes in sink, and Written takes them out, so
 * an expectation covers only what came since the one before. Expected strings build on each other:
 * a place, colour or region already in force is not sent again, which makes the order of steps
 * within a test matter. The later tests cover giving the terminal back and taking it up again
 * through HandOver, RestoreBytes, PutBack and ResumeBytes.
 */
#include "runtime/console/screen_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/lines/text.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Cup;
using testing::Escaped;
using testing::kStart;
using testing::kTerminalRestore;

// Keeps each Write as one entry.
class RecordingSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::vector<std::string> writes;
};

// A console of `width` by `height` shown by a renderer, its cursor starting
// at row, column.
class ScreenRendererTest : public ::testing::Test {
 protected:
  void Open(int row, int column, int width = 80, int height = 25, bool colour = true) {
    renderer = std::make_unique<ScreenRenderer>(width, height, colour, sink);
    ConsoleSetup setup;
    setup.Width = width;
    setup.Height = height;
    setup.CursorRow = row;
    setup.CursorColumn = column;
    console = std::make_unique<Console>(setup, renderer.get(), &redirected);
  }
  // The bytes of the console operations since the last call, which each
  // came in one write.
  std::string Written(std::size_t operations = 1) {
    // A wrong count is reported without stopping, and the bytes are still joined and the sink
    // emptied, so the next expectation starts from nothing.
    EXPECT_EQ(sink.writes.size(), operations) << "one write per console operation";
    std::string bytes;
    for (const std::string& write : sink.writes) bytes += write;
    sink.writes.clear();
    return bytes;
  }

  RecordingSink sink;
  RecordingSink redirected;
  // Declared after the sinks and before the console: members are destroyed in reverse, so the
  // console goes before the renderer it points to, and the renderer before its sink.
  std::unique_ptr<ScreenRenderer> renderer;
  std::unique_ptr<Console> console;
};

TEST_F(ScreenRendererTest, TextBytesShowAsGlyphsNeverAsControls) {
  Open(5, 1);
  // Byte 0x1B becomes a left arrow, which leaves "[2J" as three plain characters instead of an
  // erase sequence.
  console->ConsoleWrite(Text("\x01\x1b[2J\x7f\xba\xc9\xfe"));
  const std::string expected = std::string(kStart) + Cup(5, 1) + "\x1b[0m" +
                               "\u263A\u2190[2J\u2302\u2551\u2554\u25A0";
  EXPECT_EQ(Escaped(Written()), Escaped(expected));
  // The length is given because a plain literal would end at byte 0. The cursor already stands
  // behind the nine cells written before, so no new placement goes out.
  console->ConsoleWrite(Text(std::string_view("a\0b", 3)));
  EXPECT_EQ(Escaped(Written()), "a b") << "byte 0 is a blank cell";
  EXPECT_TRUE(redirected.writes.empty());
}

TEST_F(ScreenRendererTest, ColoursAreSgrSequencesOnlyWhenTheyChange) {
  Open(2, 1);
  console->ConsoleWrite(Text("x"));
  EXPECT_EQ(Escaped(Written()), Escaped(std::string(kStart) + Cup(2, 1) + "\x1b[0mx"));
  // Rows depend on the colours left by the row before. Foreground 11 is 8 + 3, bright cyan, sent
  // as 96; background 1 is blue, sent as 44. Foreground 30 is 16 + 14, yellow with blinking, which
  // adds 5. Colours 7 and 0 get no number, so 23 on 0 is only "0;5". Each sequence begins with 0,
  // which also ends blinking left over from an earlier row.
  struct SgrCase {
    const char* name;
    int foreground, background;
    const char* sgr;  // before the next "x"
  } cases[] = {
      {"bright cyan on blue, the frame", 11, 1, "\x1b[0;96;44m"},
      {"yellow on blue", 14, 1, "\x1b[0;93;44m"},
      {"unchanged: nothing sent", 14, 1, ""},
      {"blinking yellow on blue", 30, 1, "\x1b[0;93;44;5m"},
      {"blinking in the terminal's own colours", 23, 0, "\x1b[0;5m"},
      {"the start colours: the terminal's own", 7, 0, "\x1b[0m"},
      {"black on light grey", 0, 7, "\x1b[0;30;47m"},
      {"dark grey on red", 8, 4, "\x1b[0;90;41m"},
      {"light red on cyan", 12, 3, "\x1b[0;91;46m"},
      {"brown on green", 6, 2, "\x1b[0;33;42m"},
      {"background 13 shows as 5, magenta", 15, 13, "\x1b[0;97;45m"},
  };
  // The twelve letters written in this test stay within row 2, so no cursor placement mixes with
  // the colours.
  for (const SgrCase& c : cases) {
    console->SetColour(c.foreground, c.background);
    console->ConsoleWrite(Text("x"));
    EXPECT_EQ(Escaped(Written()), Escaped(std::string(c.sgr) + "x")) << c.name;
  }
}

TEST_F(ScreenRendererTest, TheCursorIsPlacedAnewAfterTheLastColumn) {
  Open(5, 71);
  // Ten digits from column 71 fill the row up to column 80. Terminals differ in where the cursor
  // stands after that, so the next letter gets an explicit placement.
  console->ConsoleWrite(Text("0123456789"));
  const std::string full = std::string(kStart) + Cup(5, 71) + "\x1b[0m0123456789";
  EXPECT_EQ(Escaped(Written()), Escaped(full)) << "the full row leaves the cursor where it is";
  console->ConsoleWrite(Text("b"));
  EXPECT_EQ(Escaped(Written()), Escaped(Cup(6, 1) + "b"));
  // After "b" the cursor is at row 6, column 2. The first step goes to column 1, the second back
  // to the end of row 5, and only the final place is sent.
  console->ConsoleWrite(Text("\x1d\x1d"));  // two columns left
  EXPECT_EQ(Escaped(Written()), Escaped(Cup(5, 80)));
}

TEST_F(ScreenRendererTest, TheTextAreaScrollsInsideItsRegion) {
  Open(24, 1);
  console->ConsoleWriteLine(Text("x"));
  // Row 24 is the last of the text area, so the line feed sent there scrolls the region and leaves
  // row 25 alone.
  const std::string plain =
      std::string(kStart) + Cup(24, 1) + "\x1b[0mx" + Cup(24, 1) + "\n" + Cup(24, 1);
  EXPECT_EQ(Escaped(Written()), Escaped(plain));
  console->SetColour(14, 1);
  console->ConsoleWriteLine(Text("y"));
  // The new row is blue: blanks fill it on terminals that erase in the
  // default colours.
  const std::string blue = "\x1b[0;93;44my" + Cup(24, 1) + "\n" + Cup(24, 1) +
                           std::string(80, ' ') + Cup(24, 1);
  EXPECT_EQ(Escaped(Written()), Escaped(blue));
}

TEST_F(ScreenRendererTest, ATextAreaOfOneRowIsErasedInsteadOfScrolled) {
  Open(1, 1, 10, 2);
  console->ConsoleWriteLine(Text("x"));
  // With two rows the text area is row 1 alone. A scrolling region needs at least two rows, so the
  // row is erased with "[2K" in place of a line feed.
  const std::string expected = "\x1b[?25l" + Cup(1, 1) + "\x1b[0mx" + Cup(1, 1) + "\x1b[2K" +
                               Cup(1, 1);
  EXPECT_EQ(Escaped(Written()), Escaped(expected)) << "no region on two rows";
}

TEST_F(ScreenRendererTest, FromTheBottomRowTheFirstWriteScrollsOnce) {
  // Row 25 lies below the text area. The scroll is held back until there is text to write, which
  // then lands in row 24.
  Open(25, 1);
  console->ConsoleWrite(Text("A"));
  const std::string expected =
      std::string(kStart) + "\x1b[0m" + Cup(24, 1) + "\n" + Cup(24, 1) + "A";
  EXPECT_EQ(Escaped(Written()), Escaped(expected));
}

TEST_F(ScreenRendererTest, ClearingErasesInTheDefaultColoursAndFillsOthers) {
  Open(2, 5, 60, 4);
  console->ClearScreen();
  EXPECT_EQ(Escaped(Written()), Escaped("\x1b[?25l\x1b[1;3r\x1b[0m\x1b[2J" + Cup(1, 1)));
  console->SetColour(11, 1);
  console->ClearScreen();
  std::string blue = "\x1b[0;96;44m\x1b[2J";
  // The blanks cover all four rows, including row 4 below the region that ends at row 3.
  for (int row = 1; row <= 4; ++row) blue += Cup(row, 1) + std::string(60, ' ');
  blue += Cup(1, 1);
  EXPECT_EQ(Escaped(Written()), Escaped(blue));
}

TEST_F(ScreenRendererTest, TheBellIsTheBelByte) {
  Open(3, 1);
  // Byte 7 has a glyph in the code page, yet here it goes out unchanged. It takes no column, so
  // "b" follows without a placement.
  console->ConsoleWrite(Text("a\ab"));
  EXPECT_EQ(Escaped(Written()), Escaped(std::string(kStart) + Cup(3, 1) + "\x1b[0ma\ab"));
}

TEST_F(ScreenRendererTest, WithoutColoursPlacesAndGlyphsStayAndNoSgrIsSent) {
  Open(3, 1, 80, 25, false);
  console->SetColour(11, 1);
  console->ConsoleWrite(Text("\xc9\xcd"));
  console->ClearScreen();
  // Two operations wrote, the text and the clear; SetColour sends nothing by itself.
  EXPECT_EQ(Escaped(Written(2)),
            Escaped(std::string(kStart) + Cup(3, 1) + "\u2554\u2550" + "\x1b[2J" + Cup(1, 1)))
      << "no blanks fill a coloured clear either";
  // The literals are split because a hex escape would take a following 7 or 8 into its number. ESC
  // 7 and ESC 8 save and restore the cursor round the region reset, which moves it to the top
  // left.
  EXPECT_EQ(Escaped(renderer->HandOver()), Escaped("\x1b" "7\x1b[r\x1b" "8\x1b[?25h"))
      << "the whole screen as the region and the cursor mark alone";
  EXPECT_EQ(Escaped(renderer->RestoreBytes()), Escaped("\x1b" "7\x1b[r\x1b" "8\x1b[?25h"));
}

TEST_F(ScreenRendererTest, HandingOverGivesBackColoursRegionAndMarkOnceAndPlacesTheCursorAnew) {
  Open(3, 1);
  EXPECT_FALSE(renderer->Started());
  EXPECT_EQ(Escaped(renderer->HandOver()), Escaped("\x1b[0m"))
      << "nothing drawn: the mark was never hidden, the region never set";
  console->SetColour(11, 1);
  console->ConsoleWrite(Text("a"));
  Written();
  EXPECT_TRUE(renderer->Started());
  // A report's line ends reach the bottom row: the whole screen is the region.
  EXPECT_EQ(Escaped(renderer->HandOver()), Escaped("\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?25h"));
  EXPECT_EQ(renderer->HandOver(), "") << "the terminal's own colours, region and mark are in force";
  console->ConsoleWrite(Text("b"));
  // The hand-over made the renderer forget what the terminal has, so mark, region, place and
  // colours are all sent again before the letter.
  EXPECT_EQ(Escaped(Written()), Escaped("\x1b[?25l\x1b[1;24r" + Cup(3, 2) + "\x1b[0;96;44mb"));
}

TEST_F(ScreenRendererTest, AOneRowTextAreaHasNoRegionToGiveBack) {
  Open(1, 1, 80, 2);
  console->SetColour(11, 1);
  console->ConsoleWrite(Text("a"));
  Written();
  EXPECT_EQ(Escaped(renderer->HandOver()), Escaped("\x1b[0m\x1b[?25h"));
  console->ConsoleWrite(Text("b"));
  EXPECT_EQ(Escaped(Written()), Escaped("\x1b[?25l" + Cup(1, 2) + "\x1b[0;96;44mb"));
}

TEST_F(ScreenRendererTest, AfterThePutBackDrawingStartsAnew) {
  Open(3, 1);
  console->SetColour(11, 1);
  console->ConsoleWrite(Text("a"));
  Written();
  EXPECT_EQ(Escaped(renderer->RestoreBytes()), Escaped(kTerminalRestore));
  // PutBack is what turns Started false, so the next write sends the full start. The console keeps
  // its own place, row 3, column 2, and its colours.
  renderer->PutBack();
  EXPECT_FALSE(renderer->Started());
  console->ConsoleWrite(Text("b"));
  EXPECT_EQ(Escaped(Written()), Escaped(std::string(kStart) + Cup(3, 2) + "\x1b[0;96;44mb"));
}

TEST_F(ScreenRendererTest, ResumingBringsTheTerminalBackToTheLastFlush) {
  struct ResumeCase {
    const char* name;
    int height;
    bool handOver;  // a report was written after the last flush
    const char* expected;
  } cases[] = {
      {"after a write", 25, false, "\x1b[?25l\x1b[1;24r\x1b[3;2H\x1b[0;96;44m"},
      {"a one-row text area has no region", 2, false, "\x1b[?25l\x1b[1;2H\x1b[0;96;44m"},
      // The next change sets the region again.
      {"after a report: the mark shown, the whole screen the region, the cursor and colours the report's", 25,
       true, "\x1b[0m"},
  };
  for (const ResumeCase& c : cases) {
    // With two rows only row 1 belongs to the text area, so that case starts there and not in row
    // 3.
    Open(c.height == 2 ? 1 : 3, 1, 80, c.height);
    EXPECT_EQ(renderer->ResumeBytes(), "") << c.name << ": nothing drawn yet";
    console->SetColour(11, 1);
    console->ConsoleWrite(Text("a"));
    sink.writes.clear();
    // The returned bytes are dropped; only the changed state of the renderer matters to
    // ResumeBytes.
    if (c.handOver) renderer->HandOver();
    EXPECT_EQ(Escaped(renderer->ResumeBytes()), Escaped(c.expected)) << c.name;
    console->ConsoleWrite(Text("b"));
    EXPECT_TRUE(renderer->ResumeBytes().starts_with("\x1b[?25l")) << c.name << ": the mark hidden again by the write";
    sink.writes.clear();
  }
}

}  // namespace
}  // namespace dictumix
