/*
 * Drives a console through whole writes and compares the cursor, the cells shown and the exact
 * order of output calls. On the display path a recording grid notes each call and keeps the cells,
 * so a test can check both the steps and their result. On the redirected and plain paths a
 * recording sink keeps each write as one string, and only a counted column stands in for the
 * cursor. A display and its console are built separately, so a test with an unusual size has to
 * give the same size to both.
 */
#include "runtime/console/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/errors/run_time_error.h"
#include "tests/support/cell_grid.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;

// Notes every call the console makes on its display, one line per call, and
// keeps the cells shown.
class RecordingDisplay : public testing::CellGrid {
 public:
  // The default setup serves tests that use the standard 80 by 25 grid. The grid does not follow
  // the console's cursor, so a test may give a cursor position to the console alone.
  explicit RecordingDisplay(const ConsoleSetup& setup = ConsoleSetup{}) : CellGrid(setup) {}
  void PutCell(int row, int column, Cell cell) override {
    CellGrid::PutCell(row, column, cell);
    // Row and column are decimal, byte and attribute two hex digits: 'A' at row 24, column 1 in
    // yellow on blue reads "cell 24,1 41/1E". The expected strings in the tests depend on this
    // exact form.
    Note("cell %d,%d %02X/%02X", row, column, cell.byte, cell.attribute);
  }
  void ScrollTextArea(std::uint8_t attribute) override {
    CellGrid::ScrollTextArea(attribute);
    Note("scroll %02X", attribute);
  }
  void ClearAll(std::uint8_t attribute) override {
    CellGrid::ClearAll(attribute);
    Note("clear %02X", attribute);
  }
  void Bell() override { Note("bell"); }
  void Flush(int row, int column) override { Note("flush %d,%d", row, column); }

  // The calls since the last Take, and forgets them.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    // The swap hands over the calls and leaves the member empty in one step, so the next Take
    // starts from here. Tests call Take and drop the result to discard the calls of their
    // preparation.
    taken.swap(calls_);
    return taken;
  }

 private:
  template <typename... Args>
  void Note(const char* format, Args... args) {
    // Long enough for the short formats above; snprintf would cut a longer line rather than
    // overrun the buffer.
    char line[64];
    std::snprintf(line, sizeof line, format, args...);
    calls_.emplace_back(line);
  }
  std::vector<std::string> calls_;
};

// Keeps each Write of the console as one entry.
class RecordingSink : public ByteSink {
 public:
  // The bytes are copied into a string of their own, so an entry stays valid after the console
  // reuses its buffer. The number of entries also shows how many writes an operation took.
  void Write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::vector<std::string> writes;
};

// The cursor comes first and the size second, both with the vertical or horizontal order of
// ConsoleSetup's use here: row, column, then width, height. At(3, 7, 60, 30) is row 3, column 7 on
// 60 columns by 30 rows.
ConsoleSetup At(int row, int column, int width = 80, int height = 25) {
  ConsoleSetup setup;
  setup.Width = width;
  setup.Height = height;
  setup.CursorRow = row;
  setup.CursorColumn = column;
  return setup;
}

// The row's bytes with trailing blanks removed.
std::string Trimmed(const testing::CellGrid& grid, int row) {
  std::string bytes = grid.RowBytes(row);
  // For a row of blanks find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole
  // string is erased and the result is empty.
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return bytes;
}

// n must not be negative, since the cast would turn it into a huge length. Zero gives an empty
// Text, which the tab test relies on for column 1.
Text Bytes(int n, char byte = 'x') { return Text(std::string(static_cast<std::size_t>(n), byte)); }

TEST(ConsoleStartTest, StartsInLightGreyOnBlackWithTheGivenSizeAndCursor) {
  RecordingDisplay display{At(3, 7, 60, 30)};
  Console console(At(3, 7, 60, 30), &display, nullptr);
  const ConsoleState& s = console.State();
  EXPECT_EQ(s.Width, 60);
  EXPECT_EQ(s.Height, 30);
  EXPECT_EQ(s.CursorRow, 3);
  EXPECT_EQ(s.CursorColumn, 7);
  EXPECT_EQ(s.Foreground, 7);
  EXPECT_EQ(s.Background, 0);
  EXPECT_EQ(s.Attribute, 7);
  EXPECT_EQ(s.CountedColumn, 1);
  // The bottom right corner shows that the grid reaches the full 60 by 30 and starts out blank in
  // attribute 7.
  EXPECT_EQ(display.CellAt(30, 60), (Cell{' ', 7}));
}

// Width is held to 1 through 255 and height to 2 through 255, so at least one text row remains
// above the fixed bottom row. The cursor is then held to the corrected size: column 99 on a
// 40-column console becomes 40, while row 9 of 10 is the last text row and stays.
TEST(ConsoleStartTest, SizesAndCursorAreBroughtIntoRange) {
  struct RangeCase {
    ConsoleSetup setup;
    int width, height, row, column;
  } cases[] = {
      {At(1, 1, 300, 1), 255, 2, 1, 1},
      {At(0, 0, 0, 300), 1, 255, 1, 1},
      {At(9, 99, 40, 10), 40, 10, 9, 40},
  };
  for (const RangeCase& c : cases) {
    RecordingDisplay display{c.setup};
    Console console(c.setup, &display, nullptr);
    const ConsoleState& s = console.State();
    EXPECT_EQ(s.Width, c.width) << "setup width " << c.setup.Width;
    EXPECT_EQ(s.Height, c.height) << "setup height " << c.setup.Height;
    EXPECT_EQ(s.CursorRow, c.row) << "setup row " << c.setup.CursorRow;
    EXPECT_EQ(s.CursorColumn, c.column) << "setup column " << c.setup.CursorColumn;
  }
}

// The bottom row is no text row, so a console that starts there reports row 24 at once but puts
// off the scroll that makes room. Putting it off lets colours set in the meantime apply to the new
// row.
TEST(ConsoleStartTest, ACursorOnTheBottomRowScrollsOnceBeforeTheFirstWrite) {
  RecordingDisplay display;
  Console console(At(25, 1), &display, nullptr);
  EXPECT_EQ(console.State().CursorRow, 24);
  EXPECT_EQ(console.State().CursorColumn, 1);
  EXPECT_TRUE(display.Take().empty()) << "nothing is shown before the first write";

  console.SetColour(14, 1);
  console.ConsoleWrite(Text());
  EXPECT_TRUE(display.Take().empty()) << "colours and an empty Text write nothing";

  console.ConsoleWrite(Text("A"));
  // The attribute is 14 + 1 * 16 = 0x1E. The scroll must come before the cell, or the letter would
  // be moved up to row 23 with the old text.
  EXPECT_EQ(display.Take(), (std::vector<std::string>{"scroll 1E", "cell 24,1 41/1E", "flush 24,2"}));
  EXPECT_EQ(display.CellAt(24, 1), (Cell{'A', 0x1E}));
  // Row 23 now holds what was row 24 before the scroll, still in the starting colours.
  EXPECT_EQ(display.CellAt(23, 1), (Cell{' ', 7}));

  console.ConsoleWrite(Text("B"));
  EXPECT_EQ(display.Take(), (std::vector<std::string>{"cell 24,2 42/1E", "flush 24,3"}))
      << "the start scroll happens once";
}

TEST(ConsoleStartTest, TheStartScrollAlsoComesBeforeAFirstClear) {
  RecordingDisplay display;
  Console console(At(25, 5), &display, nullptr);
  console.ClearScreen();
  // The pending scroll is carried out even though the clear blanks its result straight away, and
  // it comes first. The starting column 5 is forgotten, as the clear homes the cursor.
  EXPECT_EQ(display.Take(), (std::vector<std::string>{"scroll 07", "clear 07", "flush 1,1"}));
}

TEST(ConsoleStartTest, ACursorAboveTheBottomRowWritesWhereItStands) {
  RecordingDisplay display;
  Console console(At(24, 3), &display, nullptr);
  console.ConsoleWrite(Text("A"));
  EXPECT_EQ(display.Take(), (std::vector<std::string>{"cell 24,3 41/07", "flush 24,4"}));
}

// A text goes to a new line first when its last byte would pass the row's end, that is when column
// + length - 1 is over 80. From column 75 ten bytes would end at 84 and move on; from 71 they end
// at 80 and stay. At column 1 no line end comes first, however long the text is, since that would
// only leave an empty row.
TEST(ConsoleWriteTest, FitRuleDecidesWhetherALineEndComesFirst) {
  struct FitCase {
    const char* name;
    int column;   // where the cursor stands
    int length;   // bytes written
    int row;      // row of the first byte
    int endRow;   // cursor afterwards
    int endColumn;
  } cases[] = {
      {"10 bytes at column 75 move on", 75, 10, 6, 6, 11},
      {"10 bytes at column 71 fit exactly", 71, 10, 5, 5, 81},
      {"10 bytes at column 1", 1, 10, 5, 5, 11},
      {"80 bytes at column 1 fill the row", 1, 80, 5, 5, 81},
      {"81 bytes at column 1 wrap without a line end first", 1, 81, 5, 6, 2},
      {"1 byte at column 80 fits", 80, 1, 5, 5, 81},
      {"256 bytes never fit, even far left", 2, 256, 6, 9, 17},
      {"256 bytes at column 1 do not make an empty row", 1, 256, 5, 8, 17},
  };
  for (const FitCase& c : cases) {
    RecordingDisplay display{At(5, c.column)};
    Console console(At(5, c.column), &display, nullptr);
    console.ConsoleWrite(Bytes(c.length));
    // A text that stayed on row 5 starts at the given column; one that moved on starts at column 1
    // of row 6.
    EXPECT_EQ(display.CellAt(c.row, c.row == 5 ? c.column : 1).byte, 'x') << c.name;
    // The old cursor position must still be blank, which shows that the line end came before the
    // first byte and not in the middle of the text.
    if (c.row == 6) {
      EXPECT_EQ(display.CellAt(5, c.column).byte, ' ') << c.name;
    }
    EXPECT_EQ(console.State().CursorRow, c.endRow) << c.name;
    EXPECT_EQ(console.State().CursorColumn, c.endColumn) << c.name;
  }
}

TEST(ConsoleWriteTest, AfterAFullRowTheNextPrintableByteWraps) {
  RecordingDisplay display{At(5, 71)};
  Console console(At(5, 71), &display, nullptr);
  console.ConsoleWrite(Bytes(10));
  // Column 81 means that the row is full and the wrap is still to come. The row changes only when
  // another printable byte needs a cell.
  EXPECT_EQ(console.State().CursorColumn, 81);
  console.ConsoleWrite(Text("y"));
  EXPECT_EQ(display.CellAt(6, 1).byte, 'y');
  EXPECT_EQ(console.State().CursorRow, 6);
  EXPECT_EQ(console.State().CursorColumn, 2);
}

TEST(ConsoleWriteTest, TheEmptyTextAlwaysFits) {
  RecordingDisplay display;
  Console console(At(5, 71), &display, nullptr);
  console.ConsoleWrite(Bytes(10));
  display.Take();
  // Even on a full row an empty Text must not set off the waiting wrap, so the cursor keeps column
  // 81.
  console.ConsoleWrite(Text());
  EXPECT_TRUE(display.Take().empty());
  EXPECT_EQ(console.State().CursorRow, 5);
  EXPECT_EQ(console.State().CursorColumn, 81);
  // The line end of an empty line moves on by one row only, from the full row 5 to row 6; the
  // waiting wrap adds no second move.
  console.ConsoleWriteLine(Text());
  EXPECT_EQ(console.State().CursorRow, 6);
  EXPECT_EQ(console.State().CursorColumn, 1);
}

TEST(ConsoleWriteTest, LinesOf79And80BytesEachFillExactlyOneRow) {
  RecordingDisplay display{At(1, 1)};
  Console console(At(1, 1), &display, nullptr);
  console.ConsoleWriteLine(Bytes(79, 'a'));
  EXPECT_EQ(console.State().CursorRow, 2);
  EXPECT_EQ(console.State().CursorColumn, 1);
  // Eighty bytes leave the cursor at column 81, and the line end that follows takes the place of
  // the wrap. If both took effect, the next line would start on row 4 and leave an empty row
  // between.
  console.ConsoleWriteLine(Bytes(80, 'b'));
  EXPECT_EQ(console.State().CursorRow, 3);
  EXPECT_EQ(console.State().CursorColumn, 1);
  console.ConsoleWriteLine(Text("c"));
  EXPECT_EQ(Trimmed(display, 1), std::string(79, 'a'));
  EXPECT_EQ(Trimmed(display, 2), std::string(80, 'b'));
  EXPECT_EQ(Trimmed(display, 3), "c");
  EXPECT_EQ(console.State().CursorRow, 4);
}

// Text scrolls within rows 1 to 24 and row 25 stays put. Giving the bottom row its own colours
// first makes any change to it visible.
TEST(ConsoleWriteTest, ALineEndOnTheLastTextRowScrollsAboveAFixedBottomRow) {
  RecordingDisplay display;
  Console console(At(1, 1), &display, nullptr);
  console.SetColour(1, 2);
  console.ClearScreen();  // every cell, bottom row included, in 0x21
  console.SetColour(14, 4);
  // The first 23 line ends only move the cursor down. The one after "24" finds no text row below
  // and scrolls, so each line sits one row higher than the number it shows.
  for (int row = 1; row <= 24; ++row) console.ConsoleWriteLine(Text(std::to_string(row)));
  // Row 24's line end scrolled: "1" is gone and row 24 is new.
  EXPECT_EQ(Trimmed(display, 1), "2");
  EXPECT_EQ(Trimmed(display, 23), "24");
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(display.CellAt(24, column), (Cell{' ', 0x4E})) << "new row, column " << column;
    ASSERT_EQ(display.CellAt(25, column), (Cell{' ', 0x21})) << "bottom row, column " << column;
  }
  EXPECT_EQ(console.State().CursorRow, 24);
  EXPECT_EQ(console.State().CursorColumn, 1);
  std::vector<std::string> calls = display.Take();
  ASSERT_GE(calls.size(), 2u);
  // Only the tail of the calls is compared: the last line's cell writes come before its scroll,
  // and the flush closes the operation.
  EXPECT_EQ(calls[calls.size() - 2], "scroll 4E");
  EXPECT_EQ(calls.back(), "flush 24,1");
}

// Both ways to scroll must use the attribute in force at the time of the write, 0x1E, for the
// whole new row 24. Row 23 was row 24 before and keeps attribute 7, as does the bottom row.
TEST(ConsoleWriteTest, AScrollOfANeverWrittenGridGivesTheNewRowTheNewColours) {
  struct ScrollCase {
    const char* name;
    int startRow;
    bool lineEnd;  // an empty line; otherwise one blank
  } cases[] = {
      {"the start scroll from the bottom row, then a blank", 25, false},
      {"a line end on the last text row", 24, true},
  };
  for (const ScrollCase& c : cases) {
    RecordingDisplay display;
    Console console(At(c.startRow, 1), &display, nullptr);
    console.SetColour(14, 1);
    if (c.lineEnd) {
      console.ConsoleWriteLine(Text());
    } else {
      console.ConsoleWrite(Text(" "));
    }
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(display.CellAt(24, column).attribute, 0x1E) << c.name << ", column " << column;
      ASSERT_EQ(display.CellAt(23, column), (Cell{' ', 7})) << c.name << ", column " << column;
      ASSERT_EQ(display.CellAt(25, column), (Cell{' ', 7})) << c.name << ", column " << column;
    }
  }
}

// Stops lie at column 1 and each eighth column after it: 9, 17 and so on up to 81, the full-row
// position of an 80-column console. A tab standing on a stop goes on to the next, so column 9
// leads to 17. The blanks take the current colours.
TEST(ConsoleWriteTest, TabsWriteBlanksToTheNextStop) {
  struct TabCase {
    int column;     // where the tab is written
    int nextColumn; // where the next byte lands
    int width;
  } cases[] = {
      {1, 9, 80}, {8, 9, 80}, {9, 17, 80}, {73, 81, 80},
      {57, 9, 60},  // past the edge of a 60-column row: wraps, then on to 9
  };
  for (const TabCase& c : cases) {
    RecordingDisplay display{At(3, 1, c.width)};
    Console console(At(3, 1, c.width), &display, nullptr);
    console.SetColour(2, 1);
    // The dashes start at column 1, so the fit rule adds no line end and they bring the cursor
    // exactly to the column under test.
    console.ConsoleWrite(Bytes(c.column - 1, '-'));
    console.ConsoleWrite(Text("\t"));
    EXPECT_EQ(console.State().CursorColumn, c.nextColumn) << "tab at column " << c.column;
    EXPECT_EQ(display.CellAt(3, c.column), (Cell{' ', 0x12})) << "tab at column " << c.column;
  }
}

// On a full row the tab first wraps and then runs to column 9 of the new row. It does not carry
// the old column over: from column 61 of a 60-column row the stop is 9, not 5.
TEST(ConsoleWriteTest, TabsOnAFullRowGoOnToTheStopOfTheNextRow) {
  struct FullRowCase {
    const char* name;
    int width, height;
    int startRow;
    std::string text;  // ends in the marker byte
    int row, column;   // where the marker lands
  } cases[] = {
      {"80 columns: eleven tabs, the last from the full row", 80, 25, 1, std::string(11, '\t') + "X", 2, 9},
      // As a quotation's inner part starts a row: a blank, then the text.
      {"60 columns: a blank, 55 bytes, a tab from column 57", 60, 25, 1, " " + std::string(55, 'x') + "\tY", 2, 9},
      {"60 columns: a tab from the full row", 60, 25, 1, std::string(60, 'x') + "\tY", 2, 9},
      {"80 columns: the full row is a stop, the next byte wraps", 80, 25, 1, std::string(79, 'x') + "\tY", 2, 1},
      {"8 columns: the tab fills the next row", 8, 25, 1, "abcdefgh\tY", 3, 1},
      {"on the last text row the blanks scroll it first", 60, 4, 3, std::string(60, 'x') + "\tY", 3, 9},
  };
  for (const FullRowCase& c : cases) {
    RecordingDisplay display{At(c.startRow, 1, c.width, c.height)};
    Console console(At(c.startRow, 1, c.width, c.height), &display, nullptr);
    console.SetColour(2, 1);
    // The whole text goes out in one write from column 1, so each move to a new row comes from the
    // wrap or the tab and not from the fit rule.
    console.ConsoleWrite(Text(c.text));
    EXPECT_EQ(console.State().CursorRow, c.row) << c.name;
    EXPECT_EQ(console.State().CursorColumn, c.column + 1) << c.name;
    EXPECT_EQ(display.CellAt(c.row, c.column), (Cell{static_cast<unsigned char>(c.text.back()), 0x12})) << c.name;
    // Every column before the marker on its row holds a blank of the tab.
    for (int column = 1; column < c.column; ++column) {
      if (display.CellAt(c.row, column) != (Cell{' ', 0x12})) {
        ADD_FAILURE() << c.name << ": column " << column << " of row " << c.row << " is no blank of the tab";
        // One failure for each case is enough; without the break a wrong row would report each of
        // its columns.
        break;
      }
    }
  }
}

// A row narrower than eight columns has no stop at column 9 to run to, so a tab acts as a line
// end. On a full row it takes the place of the wrap, which is why "abcdefg" and "b" stand on
// neighbouring rows.
TEST(ConsoleWriteTest, BelowEightColumnsALineEndEndsATab) {
  struct NarrowCase {
    const char* name;
    int width;
    int height;
    const char* text;
    int row, column;  // the cursor after the text
    const char* firstRow;  // row 1 afterwards, trailing blanks removed
  } cases[] = {
      {"one column", 1, 2, "a\tb", 1, 2, "b"},
      {"three columns", 3, 3, "a\tb", 2, 2, "a"},
      {"seven columns", 7, 25, "a\tb", 2, 2, "a"},
      {"eight columns: the stop is the row's end", 8, 25, "a\tb", 2, 2, "a"},
      {"a tab on a full row: the line end alone", 7, 25, "abcdefg\tb", 2, 2, "abcdefg"},
      {"ten tabs, each a row of its own", 3, 3, "\t\t\t\t\t\t\t\t\t\tz", 2, 2, ""},
  };
  for (const NarrowCase& c : cases) {
    RecordingDisplay display{At(1, 1, c.width, c.height)};
    Console console(At(1, 1, c.width, c.height), &display, nullptr);
    console.ConsoleWrite(Text(c.text));
    EXPECT_EQ(console.State().CursorRow, c.row) << c.name;
    EXPECT_EQ(console.State().CursorColumn, c.column) << c.name;
    EXPECT_EQ(Trimmed(display, 1), c.firstRow) << c.name;
  }
}

TEST(ConsoleWriteTest, BellTakesNoCellAndIsSounded) {
  RecordingDisplay display;
  Console console(At(1, 1), &display, nullptr);
  console.ConsoleWrite(Text("a\ab"));
  // The bell is sounded in its place between the two letters, and "b" takes column 2 directly
  // after "a".
  EXPECT_EQ(display.Take(), (std::vector<std::string>{"cell 1,1 61/07", "bell", "cell 1,2 62/07",
                                                      "flush 1,3"}));
  EXPECT_EQ(Trimmed(display, 1), "ab");
}

TEST(ConsoleWriteTest, OtherLowBytesAreCellsOfTheirOwn) {
  RecordingDisplay display{At(1, 1)};
  Console console(At(1, 1), &display, nullptr);
  // The explicit length of 6 keeps the zero byte and what follows it; a plain C string would end
  // there. The expected row is one byte longer, to show the blank after the last cell.
  console.ConsoleWrite(Text(std::string_view("\x01\x08\x1B\x00\x7F\x0E", 6)));
  EXPECT_EQ(display.RowBytes(1).substr(0, 7), std::string("\x01\x08\x1B\x00\x7F\x0E ", 7));
  EXPECT_EQ(console.State().CursorColumn, 7);
}

// These bytes move the cursor without writing a cell. Moving right or down stops at row 24 rather
// than scroll, and moving left or up stops at row 1. Sideways moves go over a row's end while
// there is a row to go to.
TEST(ConsoleWriteTest, CursorControlBytesStopAtTheirEdges) {
  struct MoveCase {
    const char* name;
    char byte;
    int row, column;        // before
    int endRow, endColumn;  // after
  } cases[] = {
      {"11 homes", '\x0B', 10, 40, 1, 1},
      {"28 moves right", '\x1C', 5, 79, 5, 80},
      {"28 at the last column goes to the next row", '\x1C', 5, 80, 6, 1},
      {"28 at the last column of row 24 stays", '\x1C', 24, 80, 24, 80},
      {"29 moves left", '\x1D', 5, 10, 5, 9},
      {"29 at column 1 goes to the end of the row above", '\x1D', 5, 1, 4, 80},
      {"29 at row 1, column 1 stays", '\x1D', 1, 1, 1, 1},
      {"30 moves up", '\x1E', 5, 5, 4, 5},
      {"30 on row 1 stays", '\x1E', 1, 5, 1, 5},
      {"31 moves down", '\x1F', 5, 5, 6, 5},
      {"31 on row 24 stays", '\x1F', 24, 5, 24, 5},
      {"10 is a line end", '\x0A', 5, 5, 6, 1},
      {"13 is a line end", '\x0D', 5, 5, 6, 1},
  };
  for (const MoveCase& c : cases) {
    RecordingDisplay display;
    Console console(At(c.row, c.column), &display, nullptr);
    console.ConsoleWrite(Text(std::string(1, c.byte)));
    EXPECT_EQ(console.State().CursorRow, c.endRow) << c.name;
    EXPECT_EQ(console.State().CursorColumn, c.endColumn) << c.name;
    char flush[32];
    std::snprintf(flush, sizeof flush, "flush %d,%d", c.endRow, c.endColumn);
    // The complete list of calls is compared, so a cell written or a scroll made on the way would
    // show up as an extra entry.
    EXPECT_EQ(display.Take(), std::vector<std::string>{flush}) << c.name << ": no cell, no scroll";
  }
}

TEST(ConsoleWriteTest, ByteTwelveBlanksEverythingInTheCurrentColours) {
  RecordingDisplay display{At(7, 7)};
  Console console(At(7, 7), &display, nullptr);
  console.ConsoleWrite(Text("abc"));
  console.SetColour(15, 4);
  // The literal is split because a hex escape takes in all hex digits that follow, and 'd' is one
  // of them.
  console.ConsoleWrite(Text("\x0C" "d"));
  EXPECT_EQ(display.CellAt(1, 1), (Cell{'d', 0x4F}));
  // This cell held the "b" of the first write, so it shows that old text is blanked and takes the
  // new colours, 15 + 4 * 16 = 0x4F.
  EXPECT_EQ(display.CellAt(7, 8), (Cell{' ', 0x4F}));
  EXPECT_EQ(display.CellAt(25, 80), (Cell{' ', 0x4F}));
  EXPECT_EQ(console.State().CursorRow, 1);
  EXPECT_EQ(console.State().CursorColumn, 2);
}

TEST(ConsoleWriteTest, AFitLineEndOnTheLastTextRowScrolls) {
  RecordingDisplay display{At(24, 75)};
  Console console(At(24, 75), &display, nullptr);
  // Eight bytes from column 75 would end at column 82, so the fit rule asks for a line end, and on
  // row 24 that means a scroll.
  console.ConsoleWrite(Text("12345678"));  // fits from column 1 of a scrolled row 24
  EXPECT_EQ(console.State().CursorRow, 24);
  EXPECT_EQ(Trimmed(display, 24), "12345678");
}

TEST(ClearScreenTest, BlanksTheWholeDisplayAndHomesTheCursor) {
  RecordingDisplay display;
  Console console(At(12, 30), &display, nullptr);
  console.ConsoleWrite(Text("abc"));
  console.SetColour(11, 1);
  // Discards the calls of the first write, so that only those of the clear are compared.
  display.Take();
  console.ClearScreen();
  EXPECT_EQ(display.Take(), (std::vector<std::string>{"clear 1B", "flush 1,1"}));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(display.CellAt(row, column), (Cell{' ', 0x1B})) << row << "," << column;
    }
  }
  EXPECT_EQ(console.State().CursorRow, 1);
  EXPECT_EQ(console.State().CursorColumn, 1);
}

// The attribute takes the foreground's low four bits, the background's low three bits times 16,
// and 0x80 for a foreground of 16 or more. For 30 on 1 that is 14 + 16 + 128 = 0x9E. The state
// still reports the numbers as given, so background 9 reads back as 9 although it shows as 1.
TEST(SetColourTest, ComputesTheAttributeForTheFollowingWrites) {
  struct ColourCase {
    int foreground;
    int background;  // -1: foreground only
    int attribute;
  } cases[] = {
      {14, -1, 0x1E},  // after 11 on 1: yellow on blue
      {11, 1, 0x1B},   {7, 0, 0x07},  {15, 9, 0x1F},  // background 9 shows as 1
      {16, 1, 0x90},   {30, 1, 0x9E}, {31, 15, 0xFF}, {0, 0, 0x00},
  };
  for (const ColourCase& c : cases) {
    RecordingDisplay display{At(1, 1)};
    Console console(At(1, 1), &display, nullptr);
    console.SetColour(11, 1);
    if (c.background < 0) {
      // With the foreground alone the background stays as it was, so 14 over the earlier 11 on 1
      // gives 0x1E.
      console.SetColour(c.foreground);
    } else {
      console.SetColour(c.foreground, c.background);
    }
    EXPECT_EQ(console.State().Attribute, c.attribute) << c.foreground << " on " << c.background;
    EXPECT_EQ(console.State().Foreground, c.foreground);
    EXPECT_EQ(console.State().Background, c.background < 0 ? 1 : c.background);
    console.ConsoleWrite(Text("z"));
    EXPECT_EQ(display.CellAt(1, 1).attribute, c.attribute) << c.foreground << " on " << c.background;
  }
}

TEST(SetColourTest, CellsAlreadyWrittenKeepTheirColours) {
  RecordingDisplay display{At(1, 1)};
  Console console(At(1, 1), &display, nullptr);
  console.ConsoleWrite(Text("a"));
  console.SetColour(14, 1);
  console.ConsoleWrite(Text("b"));
  EXPECT_EQ(display.CellAt(1, 1), (Cell{'a', 0x07}));
  EXPECT_EQ(display.CellAt(1, 2), (Cell{'b', 0x1E}));
}

// Foregrounds go from 0 to 31 and backgrounds from 0 to 15. A call with one bad number must leave
// both colours alone: 7 on 16 may not store the valid 7. In the table -1 means that no background
// is passed, so -2 stands for a negative one.
TEST(SetColourTest, NumbersOutOfRangeAreFailureFiveAndChangeNothing) {
  struct BadColour {
    int foreground;
    int background;  // -1: foreground only
  } cases[] = {{32, -1}, {-1, -1}, {7, 16}, {7, -2}, {32, 0}, {-5, 3}};
  for (const BadColour& c : cases) {
    RecordingDisplay display{At(1, 1)};
    Console console(At(1, 1), &display, nullptr);
    console.SetColour(14, 1);
    // Zero remains if nothing is thrown, so a missing failure is caught by the comparison with 5
    // below.
    int number = 0;
    try {
      if (c.background == -1) {
        console.SetColour(c.foreground);
      } else {
        console.SetColour(c.foreground, c.background);
      }
    } catch (const RunTimeError& error) {
      number = error.Number();
      EXPECT_EQ(error.Where().segment, 0x1200);
    }
    EXPECT_EQ(number, 5) << c.foreground << " on " << c.background;
    EXPECT_EQ(console.State().Foreground, 14) << c.foreground << " on " << c.background;
    EXPECT_EQ(console.State().Background, 1) << c.foreground << " on " << c.background;
    EXPECT_EQ(console.State().Attribute, 0x1E) << c.foreground << " on " << c.background;
  }
}

// The console keeps pointers to the sink and the display, so both are declared before it: they are
// then built first and destroyed last.
class RedirectedConsoleTest : public ::testing::Test {
 protected:
  static ConsoleSetup Redirected() {
    ConsoleSetup setup;
    setup.OutputRedirected = true;
    return setup;
  }
  std::string All() const {
    std::string all;
    for (const std::string& w : sink.writes) all += w;
    return all;
  }
  RecordingSink sink;
  RecordingDisplay display;
  Console console{Redirected(), &display, &sink};
};

// On this path zero bytes are dropped and not counted, and a byte 10 or 13 becomes CR LF. Bytes 11
// and 12 go out as they are but set the counted column back to 1, so "ab\x0C" "cd" ends at 3.
// Other bytes count one column each, even the bell, which takes no cell on the display.
TEST_F(RedirectedConsoleTest, BytesGoOutUnchangedSaveNulAndLineEnds) {
  struct ByteCase {
    std::string_view text;
    bool line;
    const char* bytes;
    int column;
  } cases[] = {
      {std::string_view("ab\0c", 4), true, "abc\r\n", 1},
      {"a\nb\rc", false, "a\r\nb\r\nc", 2},
      {"\x1B[31m\a\x1C", false, "\x1B[31m\a\x1C", 8},
      {"ab\x0C" "cd", false, "ab\x0C" "cd", 3},
      {"ab\x0B" "c", false, "ab\x0B" "c", 2},
      {"\t", false, "\t", 9},
      {"1234567\t", false, "1234567\t", 9},
      {"12345678\tx", false, "12345678\tx", 18},
      {"\xC9\xCD\xBB", true, "\xC9\xCD\xBB\r\n", 1},
      // Long runs, with the bytes to treat on their own deep inside them
      // and other low and high bytes that go out as they are.
      {std::string_view("abcdefghijklmnop\0qrstuvwxyz\n12", 30), false,
       "abcdefghijklmnopqrstuvwxyz\r\n12", 3},
      {"\x01\x02\x03\x04\x05\x06\x07\x08\x0E\x0F\x1F\x80\xB0\xDB\xFE\xFF" "01234567",
       false, "\x01\x02\x03\x04\x05\x06\x07\x08\x0E\x0F\x1F\x80\xB0\xDB\xFE\xFF" "01234567", 25},
      {"0123456789abcdefghi\tX\rYZ", false, "0123456789abcdefghi\tX\r\nYZ", 3},
      {"01234567\rabcdefgh89abcdef\x0Bghijklmnopqrstuv", false,
       "01234567\r\nabcdefgh89abcdef\x0Bghijklmnopqrstuv", 17},
  };
  for (const ByteCase& c : cases) {
    RecordingSink caseSink;
    // A redirected console needs no display, so none is given.
    Console redirected(Redirected(), nullptr, &caseSink);
    if (c.line) {
      redirected.ConsoleWriteLine(Text(c.text));
    } else {
      redirected.ConsoleWrite(Text(c.text));
    }
    // Text and line ends must reach the sink together in a single write, even where bytes were
    // dropped or replaced on the way.
    ASSERT_EQ(caseSink.writes.size(), 1u) << Escaped(c.text);
    EXPECT_EQ(caseSink.writes[0], c.bytes) << Escaped(c.text);
    EXPECT_EQ(redirected.State().CountedColumn, c.column) << Escaped(c.text);
  }
}

// The same fit rule applies here, with the counted column in place of the cursor and 80 as the
// row's end: from 75 ten bytes would end at 84, so CR LF goes first.
TEST_F(RedirectedConsoleTest, FitRuleCountsTheColumnsSent) {
  console.ConsoleWrite(Bytes(74, 'a'));  // column 75
  console.ConsoleWrite(Bytes(10, 'b'));
  EXPECT_EQ(sink.writes.back(), "\r\n" + std::string(10, 'b')) << "one write, line end first";
  EXPECT_EQ(console.State().CountedColumn, 11);

  console.ConsoleWriteLine(Text());
  console.ConsoleWrite(Bytes(70, 'c'));  // column 71
  console.ConsoleWrite(Bytes(10, 'd'));
  EXPECT_EQ(sink.writes.back(), std::string(10, 'd'));
  EXPECT_EQ(console.State().CountedColumn, 81);
  console.ConsoleWrite(Text("e"));
  EXPECT_EQ(sink.writes.back(), "\r\ne");

  // The "e" left the count at 2, and the tabs take it to 9 and 17. From there 64 bytes end exactly
  // at 80 and stay on the line.
  console.ConsoleWrite(Text("\t\t"));  // tabs count to their stops: column 17
  console.ConsoleWrite(Bytes(64, 'f'));
  EXPECT_EQ(sink.writes.back(), std::string(64, 'f'));
  console.ConsoleWrite(Text("g"));
  EXPECT_EQ(sink.writes.back(), "\r\ng");
}

TEST_F(RedirectedConsoleTest, LongTextsAreNotWrappedButMoveTheNextTextOn) {
  // 200 columns: below the counter's wrap, so past any row.
  console.ConsoleWrite(Bytes(200));
  EXPECT_EQ(sink.writes.back(), std::string(200, 'x'));
  const std::size_t writes = sink.writes.size();
  console.ConsoleWrite(Text());
  EXPECT_EQ(sink.writes.size(), writes) << "the empty Text writes nothing";
  console.ConsoleWrite(Text("y"));
  EXPECT_EQ(sink.writes.back(), "\r\ny");
  console.ConsoleWriteLine(Text());
  console.ConsoleWrite(Bytes(256));  // never fits, but at column 1 it starts there
  EXPECT_EQ(sink.writes.back(), std::string(256, 'x'));
}

// The count is kept modulo 256: 300 bytes from column 1 give 301, which is kept as 45. Tab stops
// are worked out before the wrap, so a tab from 255 aims for 257 and ends at 1.
TEST_F(RedirectedConsoleTest, TheCountedColumnWrapsAsAnEightBitCounter) {
  struct WrapCase {
    const char* name;
    std::string text;
    int column;  // the counted column afterwards
  } cases[] = {
      {"254 bytes: column 255", std::string(254, 'x'), 255},
      {"255 bytes: 256 wraps to 0", std::string(255, 'x'), 0},
      {"300 bytes: 301 wraps to 45", std::string(300, 'x'), 45},
      {"32 tabs: 257 wraps to 1", std::string(32, '\t'), 1},
      {"a tab from 255: the stop 257, that is 1", std::string(254, 'x') + "\t", 1},
      {"a tab from 0: the stop 257, that is 1", std::string(255, 'x') + "\t", 1},
      {"a tab from 1 past the wrap: 9", std::string(32, '\t') + "\t", 9},
  };
  for (const WrapCase& c : cases) {
    RecordingSink caseSink;
    Console redirected(Redirected(), nullptr, &caseSink);
    redirected.ConsoleWrite(Text(c.text));
    EXPECT_EQ(redirected.State().CountedColumn, c.column) << c.name;
  }
  // After the wrap the fit rule counts from the wrapped column: 80 bytes
  // fit in place at column 1.
  console.ConsoleWrite(Text(std::string(32, '\t')));
  console.ConsoleWrite(Bytes(80));
  EXPECT_EQ(sink.writes.back(), std::string(80, 'x'));
}

TEST_F(RedirectedConsoleTest, ClearingAndColoursWriteNothingAndShowNothing) {
  console.ConsoleWrite(Text("abc"));
  console.SetColour(11, 1);
  console.ClearScreen();
  console.SetColour(7, 0);
  EXPECT_EQ(All(), "abc");
  // The clear does not touch the count: after "abc" it is still 4, since the line sent so far goes
  // on.
  EXPECT_EQ(console.State().CountedColumn, 4);
  EXPECT_EQ(console.State().CursorRow, 1);
  EXPECT_EQ(console.State().Attribute, 7);
  EXPECT_TRUE(display.Take().empty()) << "the display is not told of the clear";
  EXPECT_TRUE(console.State().OutputRedirected);
}

// Plain output sends its bytes to the sink by the same rules, dropping the zero byte and ending
// the line in CR LF, yet the state does not report it as redirected.
TEST(PlainConsoleTest, APlainTerminalTakesTheRedirectedBytes) {
  RecordingSink sink;
  ConsoleSetup setup;
  setup.PlainOutput = true;
  RecordingDisplay display{setup};
  Console console(setup, &display, &sink);
  console.ConsoleWriteLine(Text(std::string_view("a\0\tb", 4)));
  EXPECT_FALSE(console.State().OutputRedirected);
  EXPECT_EQ(sink.writes, std::vector<std::string>{"a\tb\r\n"});
  EXPECT_TRUE(display.Take().empty()) << "nothing reaches the display";
  // The grid is checked as well as the calls: row 1 is still 80 blanks.
  EXPECT_EQ(display.RowBytes(1), std::string(80, ' '));
}

TEST(DisplayTest, EachOperationEndsInOneFlush) {
  RecordingDisplay display;
  Console console(At(1, 1), &display, nullptr);
  // The 200 bytes fill rows 1 and 2 and 40 columns of row 3, and the line end then puts the cursor
  // on row 4.
  console.ConsoleWriteLine(Bytes(200));
  std::vector<std::string> calls = display.Take();
  int flushes = 0;
  // With a start position of 0, rfind can match only at the beginning, so this counts the entries
  // that start with "flush".
  for (const std::string& call : calls) flushes += call.rfind("flush", 0) == 0 ? 1 : 0;
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(calls.back(), "flush 4,1");
  // Index 80 is the 81st call. It is a cell write, so neither a flush nor any other call comes
  // between the two rows.
  EXPECT_EQ(calls[80], "cell 2,1 78/07") << "byte 81 wraps to the next row";
}

}  // namespace
}  // namespace dictumix
