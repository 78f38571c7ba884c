// The whole program on a real terminal: tmux runs it at a given size and the
// screen, with its colours, is read back cell by cell.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <string>
#include <vector>

#include "driver/program.h"
#include "driver/run_services.h"
#include "runtime/console/console.h"
#include "runtime/base/cp437.h"
#include "tests/support/cell_grid.h"
#include "tests/support/test_files.h"
#include "tests/support/tmux_screen.h"

namespace dictumix::testing {
namespace {

// Screen colours as the terminal reports them (ANSI numbering, 8 and up bright).
constexpr int kDefault = -1;
constexpr int kBlue = 4;
constexpr int kBrightGreen = 10;
constexpr int kBrightYellow = 11;
constexpr int kBrightCyan = 14;
constexpr int kBrightWhite = 15;

const std::string kQuotes =
    "First line of the first\xFESecond line\xFE\xFE\xFE\xFE\xFE" "Author One\r\n"
    "Another\xFE\xFE\xFE\xFE\xFE\xFE" "Author Two\r\n";

void WriteRunFiles(const std::string& preFrame, const std::string& quotes = kQuotes) {
  WriteFile("run.cfg", "Header left\r\nHeader right\r\nbulletin.ans\r\nbulletin.asc\r\nquotes.txt\r\n" +
                           preFrame + "\r\nAfter the frame\r\nThe subtitle\r\n");
  WriteFile("quotes.txt", quotes);
  WriteFile("quote1.num", " 1 \r\n");
}

std::string Repeat(const std::string& glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

std::string Framed(const std::string& inner) {
  return "║ " + inner + std::string(76 - inner.size(), ' ') + "║";
}

std::string RowGlyphs(const Screen& screen, int row, int from, int to) {
  std::string text;
  for (int column = from; column < to; ++column) {
    text += screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].glyph;
  }
  return text;
}

// Whether cells from..to-1 of `row` all have these colours.
::testing::AssertionResult RowColours(const Screen& screen, int row, int from, int to, int foreground,
                                      int background) {
  for (int column = from; column < to; ++column) {
    const ScreenCell& cell = screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    if (cell.foreground != foreground || cell.background != background) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << column << " '" << cell.glyph << "' has colours "
             << cell.foreground << " on " << cell.background << ", not " << foreground << " on "
             << background;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(TerminalScreenTest, TheBulletinIsDrawnFromTheTopLeftInItsColours) {
  ScratchDirectory directory;
  WriteRunFiles("");
  TmuxTerminal terminal(80, 25, directory.Path(), std::string(DICTUMIX_BINARY) + " run.cfg");
  ASSERT_EQ(terminal.WaitForExit(30), 0) << Escaped(terminal.CaptureRaw());
  ASSERT_TRUE(terminal.WaitForText("╝", 20)) << "the bottom border never came";
  Screen screen = terminal.Capture();

  // The title's notice is the program's own: take that row from the plain
  // file, whose bytes other tests hold.
  std::string plain = ReadFile("bulletin.asc");
  std::string title;
  AppendCp437AsUtf8(std::string_view(plain).substr(2 + 81, 79), title);
  ASSERT_TRUE(title.starts_with("║ Dictumix version 1.0" + std::string(23, ' ')));
  const std::vector<std::string> expected = {
      "╔" + Repeat("═", 77) + "╗",
      title,
      "║ Header left" + std::string(52, ' ') + "Header right ║",
      "╟" + Repeat("─", 77) + "╢",
      Framed("The subtitle"),
      Framed("First line of the first"),
      Framed("Second line"),
      "║" + std::string(66, ' ') + "Author One ║",
      "╚" + Repeat("═", 77) + "╝",
  };
  for (int row = 0; row < static_cast<int>(expected.size()); ++row) {
    EXPECT_EQ(RowGlyphs(screen, row, 0, 79), expected[static_cast<std::size_t>(row)]) << "row " << row;
  }
  // Borders, header and separator in the frame colours; inner parts in theirs.
  for (int row : {0, 2, 3, 8}) EXPECT_TRUE(RowColours(screen, row, 0, 79, kBrightCyan, kBlue));
  const struct {
    int row;
    int foreground;
  } kFramed[] = {{1, kBrightYellow}, {4, kBrightGreen}, {5, kBrightYellow}, {6, kBrightYellow},
                 {7, kBrightWhite}};
  for (const auto& line : kFramed) {
    EXPECT_TRUE(RowColours(screen, line.row, 0, 1, kBrightCyan, kBlue));
    EXPECT_TRUE(RowColours(screen, line.row, 1, 78, line.foreground, kBlue));
    EXPECT_TRUE(RowColours(screen, line.row, 78, 79, kBrightCyan, kBlue));
  }
  // Outside the box the screen keeps the cleared, default colours.
  for (int row = 0; row < 9; ++row) EXPECT_TRUE(RowColours(screen, row, 79, 80, kDefault, kDefault));
  for (int row = 9; row < 25; ++row) {
    EXPECT_TRUE(RowColours(screen, row, 0, 80, kDefault, kDefault));
    EXPECT_EQ(RowText(screen, row), "") << "row " << row;
  }
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(ReadFile("quote1.num"), " 2 \r\n");
}

TEST(TerminalScreenTest, TheAnsiFileShowsTheSameScreen) {
  ScratchDirectory directory;
  WriteRunFiles("");
  Screen own;
  {
    TmuxTerminal terminal(80, 25, directory.Path(), std::string(DICTUMIX_BINARY) + " run.cfg");
    ASSERT_EQ(terminal.WaitForExit(30), 0);
    ASSERT_TRUE(terminal.WaitForText("╝", 20)) << "the bottom border never came";
    own = terminal.Capture();
  }
  TmuxTerminal viewer(80, 25, directory.Path(), "iconv -f CP437 -t UTF-8 bulletin.ans");
  ASSERT_EQ(viewer.WaitForExit(30), 0);
  ASSERT_TRUE(viewer.WaitForText("After the frame", 20)) << "the file's last line never came";
  Screen shown = viewer.Capture();
  // The empty pre-frame line puts the box one row lower in the file's screen.
  for (int row = 0; row < 9; ++row) {
    for (int column = 0; column < 79; ++column) {
      const ScreenCell& a = own[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      const ScreenCell& b = shown[static_cast<std::size_t>(row + 1)][static_cast<std::size_t>(column)];
      EXPECT_EQ(a.glyph, b.glyph) << "row " << row << " column " << column;
      EXPECT_EQ(a.foreground, b.foreground) << "row " << row << " column " << column;
      EXPECT_EQ(a.background, b.background) << "row " << row << " column " << column;
    }
  }
}

// The console model's rows as a terminal would show them: glyphs and colours.
Screen ModelScreen(const Console& console, const testing::CellGrid& grid) {
  static constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const ConsoleState& state = console.State();
  Screen screen(static_cast<std::size_t>(state.Height),
                std::vector<ScreenCell>(static_cast<std::size_t>(state.Width)));
  for (int row = 1; row <= state.Height; ++row) {
    for (int column = 1; column <= state.Width; ++column) {
      Cell cell = grid.CellAt(row, column);
      ScreenCell& out = screen[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
      out.glyph = std::string(Cp437Glyph(cell.byte));
      int foreground = cell.attribute & 0x0F;
      int background = (cell.attribute >> 4) & 0x07;
      if ((cell.attribute & 0x7F) != 0x07) {
        out.foreground = kPcToAnsi[foreground & 7] + (foreground & 8);
        out.background = background == 0 ? kDefault : kPcToAnsi[background];
      }
    }
  }
  return screen;
}

// The screen of a run with `quotes` on a console model of `width` by
// `height`, in process, in a directory of its own; the run ends with
// `status`.
Screen ModelRun(int width, const std::string& quotes, int height = 25, int status = 0) {
  ScratchDirectory reference;
  WriteRunFiles("", quotes);
  const ConsoleSetup setup{width, height, 1, 1, false, false};
  testing::CellGrid grid(setup);
  RunServices services(setup, nullptr, nullptr, &grid);
  EXPECT_EQ(services.Run([](RunState& state) { return MainSequence(state, Text("run.cfg")); }), status)
      << "the model's run";
  return ModelScreen(services.Screen(), grid);
}

// Whether row `row` of `shown` holds row `modelRow` of the model's screen,
// glyphs and colours.
::testing::AssertionResult SameRow(const Screen& shown, int row, const Screen& model, int modelRow) {
  const std::vector<ScreenCell>& cells = shown[static_cast<std::size_t>(row)];
  const std::vector<ScreenCell>& expected = model[static_cast<std::size_t>(modelRow)];
  for (std::size_t column = 0; column < expected.size(); ++column) {
    const ScreenCell& a = expected[column];
    const ScreenCell& b = cells[column];
    if (a.glyph != b.glyph || a.foreground != b.foreground || a.background != b.background) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << column << ": '" << b.glyph << "' in " << b.foreground << " on "
             << b.background << ", the model's row " << modelRow << " has '" << a.glyph << "' in "
             << a.foreground << " on " << a.background << "; the row shows \"" << RowText(shown, row)
             << "\", the model's \"" << RowText(model, modelRow) << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether the text area of `shown` holds what the model's does.
::testing::AssertionResult SameTextArea(const Screen& shown, const Screen& model) {
  for (int row = 0; row + 1 < static_cast<int>(model.size()); ++row) {
    ::testing::AssertionResult same = SameRow(shown, row, model, row);
    if (!same) return same;
  }
  return ::testing::AssertionSuccess();
}

TEST(TerminalScreenTest, ANarrowTerminalWrapsTheBoxByTheConsoleRules) {
  const Screen expected = ModelRun(60, kQuotes);
  ScratchDirectory directory;
  WriteRunFiles("");
  TmuxTerminal terminal(60, 25, directory.Path(), std::string(DICTUMIX_BINARY) + " run.cfg");
  ASSERT_EQ(terminal.WaitForExit(30), 0);
  ASSERT_TRUE(terminal.WaitForText("╝", 20)) << "the bottom border never came";
  Screen shown = terminal.Capture();
  // A framed line takes three rows here: its left border alone, the inner
  // part wrapped over two rows, and the right border.
  EXPECT_EQ(RowText(shown, 2), "║");
  EXPECT_TRUE(SameTextArea(shown, expected));
  EXPECT_TRUE(terminal.CursorVisible());
}

// The row (from 0) whose first eight cells are blanks and whose ninth is
// `marker`, or -1.
int RowWithMarkerAtTheFirstStop(const Screen& screen, const std::string& marker) {
  for (std::size_t row = 0; row < screen.size(); ++row) {
    const std::vector<ScreenCell>& cells = screen[row];
    if (cells.size() < 9 || cells[8].glyph != marker) continue;
    if (std::all_of(cells.begin(), cells.begin() + 8, [](const ScreenCell& cell) { return cell.glyph == " "; })) {
      return static_cast<int>(row);
    }
  }
  return -1;
}

TEST(TerminalScreenTest, ATabOnAFullRowGoesOnToTheFirstStopOfTheNextRow) {
  struct FullRowCase {
    const char* name;
    int width;
    std::string quotation;  // ends in its marker
    int markerRow;          // the screen row (from 0) of the marker
  } cases[] = {
      // The inner part starts at column 2: the tenth tab ends the row.
      {"80 columns: eleven tabs, then X", 80, std::string(11, '\t') + "X", 6},
      // The inner part starts a row of its own: its blank, then 55 x, and the
      // tab from column 57.
      {"60 columns: 55 x, a tab, then Y", 60, std::string(55, 'x') + "\tY", 14},
  };
  for (const FullRowCase& c : cases) {
    const std::string quotes = c.quotation + "\xFE\xFE\xFE\xFE\xFE\xFE" "Author\r\n";
    const std::string marker(1, c.quotation.back());
    const Screen expected = ModelRun(c.width, quotes);
    EXPECT_EQ(RowWithMarkerAtTheFirstStop(expected, marker), c.markerRow) << c.name << ": the model";
    ScratchDirectory directory;
    WriteRunFiles("", quotes);
    TmuxTerminal terminal(c.width, 25, directory.Path(), std::string(DICTUMIX_BINARY) + " run.cfg");
    ASSERT_EQ(terminal.WaitForExit(30), 0) << c.name;
    ASSERT_TRUE(terminal.WaitForText("╝", 20)) << c.name << ": the bottom border never came";
    const Screen shown = terminal.Capture();
    EXPECT_EQ(RowWithMarkerAtTheFirstStop(shown, marker), c.markerRow) << c.name << ": the terminal";
    EXPECT_TRUE(SameTextArea(shown, expected)) << c.name;
  }
}

TEST(TerminalScreenTest, AFailureShowsTheReportAndWaitsForOneKey) {
  ScratchDirectory directory;
  TmuxTerminal terminal(80, 25, directory.Path(), std::string(DICTUMIX_BINARY) + " missing.cfg");
  ASSERT_TRUE(terminal.WaitForText("Hit any key to return to system", 10)) << Escaped(terminal.CaptureRaw());
  EXPECT_TRUE(terminal.WaitForText("File not found in module DICTUM10 at address ", 1));
  EXPECT_EQ(terminal.WaitForExit(0.5), -1) << "the run did not wait for a key";
  // A key typed during the prompt's short pause is discarded; on a slow
  // machine the pause may outlast the wait above, so press until one is taken.
  int status = -1;
  for (int attempt = 0; attempt < 10 && status < 0; ++attempt) {
    terminal.SendKeys("x");
    status = terminal.WaitForExit(1);
  }
  EXPECT_EQ(status, 53);
  EXPECT_TRUE(terminal.CursorVisible());
}

TEST(TerminalScreenTest, TheCursorMarkShowsAtTheKeyPromptAfterEveryFailure) {
  struct FailureCase {
    const char* name;
    const char* config;  // the configuration, or null for none at all
    const char* message;
    int status;
  } cases[] = {
      {"before drawing: no configuration", nullptr, "File not found in module DICTUM10", 53},
      // Lines 1 and 2 of 40 and 36 characters: the header fails once the
      // top of the box is drawn.
      {"while drawing: a header too wide", "wide", "Illegal function call in module DICTUM10", 5},
  };
  for (const FailureCase& c : cases) {
    ScratchDirectory directory;
    if (c.config != nullptr) {
      WriteFile("run.cfg", std::string(40, 'L') + "\r\n" + std::string(36, 'R') +
                               "\r\nbulletin.ans\r\nbulletin.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n");
      WriteFile("quotes.txt", "A\r\n");
      WriteFile("quote1.num", " 1 \r\n");
    }
    TmuxTerminal terminal(80, 25, directory.Path(), std::string(DICTUMIX_BINARY) + " run.cfg");
    ASSERT_TRUE(terminal.WaitForText("Hit any key to return to system", 10)) << c.name;
    EXPECT_TRUE(terminal.WaitForText(c.message, 1)) << c.name;
    if (c.config != nullptr) {
      EXPECT_TRUE(terminal.WaitForText("╔", 1)) << c.name << ": drawn first";
    }
    EXPECT_EQ(terminal.WaitForExit(0.2), -1) << c.name << ": the run waits for a key";
    EXPECT_TRUE(terminal.CursorVisible()) << c.name;
    int status = -1;
    for (int attempt = 0; attempt < 10 && status < 0; ++attempt) {
      terminal.SendKeys("x");
      status = terminal.WaitForExit(1);
    }
    EXPECT_EQ(status, c.status) << c.name;
  }
}

// At 80x10 six quotation lines fill the text area (rows 1 to 9) and leave
// the cursor on its last row; the attribution, 80 characters wide, fails
// with 5. The report and the key prompt are no console text: their line
// ends move down to the bottom row and from there scroll the whole screen.
TEST(TerminalScreenTest, OnAFullTextAreaTheReportAndThePromptTakeTheBottomRow) {
  const std::string quotes = "one\xFEtwo\xFEthree\xFE" "four\xFE" "five\xFEsix\xFE" + std::string(80, 'A') + "\r\n";
  // The model's text area: the box from its separator on, the six
  // quotation lines on rows 3 to 8, the cursor on row 9.
  const Screen model = ModelRun(80, quotes, 10, 5);
  ASSERT_EQ(RowText(model, 2), Framed("one"));
  ASSERT_EQ(RowText(model, 7), Framed("six"));
  ASSERT_EQ(RowText(model, 8), "");
  ScratchDirectory directory;
  WriteRunFiles("", quotes);
  TmuxTerminal terminal(80, 10, directory.Path(), std::string(DICTUMIX_BINARY) + " run.cfg");
  ASSERT_TRUE(terminal.WaitForText("Hit any key to return to system", 10)) << Escaped(terminal.CaptureRaw());
  const auto expectRows = [&](const Screen& shown, int scrolled, const char* when) {
    // The model's rows 3 to 9 moved up by the report's scrolls, in their
    // colours: the six quotation lines and the cursor's row, blank in the
    // frame colours of the box's last scroll.
    for (int row = 0; row <= 8 - scrolled; ++row) EXPECT_TRUE(SameRow(shown, row, model, row + scrolled)) << when;
    const int report = 9 - scrolled;
    EXPECT_TRUE(RowText(shown, report).starts_with("Illegal function call in module DICTUM10 at address "))
        << when << ": " << RowText(shown, report);
    EXPECT_EQ(RowText(shown, report + 1), "") << when;
    // A key typed during the prompt's pause may show behind it.
    EXPECT_TRUE(RowText(shown, report + 2).starts_with("Hit any key to return to system")) << when;
    for (int row = report; row < 10; ++row) EXPECT_TRUE(RowColours(shown, row, 0, 80, kDefault, kDefault)) << when;
  };
  // From row 9: the report's first line end goes to row 10, its second and
  // the prompt's scroll rows 1 to 10.
  expectRows(terminal.Capture(), 2, "at the prompt");
  int status = -1;
  for (int attempt = 0; attempt < 10 && status < 0; ++attempt) {
    terminal.SendKeys("x");
    status = terminal.WaitForExit(1);
  }
  ASSERT_EQ(status, 5);
  // The key's line end and the diagnostic's line, written once the
  // terminal is put back, scroll twice more; the bottom row is left blank.
  const Screen after = terminal.Capture();
  expectRows(after, 4, "after the key");
  EXPECT_TRUE(RowText(after, 8).starts_with("dictumix: quotes.txt:1: ")) << RowText(after, 8);
  EXPECT_EQ(RowText(after, 9), "");
}

// Opens the FIFO `path` for writing once the script has it open for reading,
// and writes a line to let it go on; false when it never opens it.
bool LetTheScriptGoOn(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      const bool written = write(fd, "go\n", 3) == 3;
      close(fd);
      return written;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A shell script types nothing until the test lets it go on: the keys the
// user types meanwhile are the keys typed ahead of the run.
TEST(TerminalScreenTest, KeysTypedAheadOfARunReachTheShellAfterItInOrder) {
  struct AheadCase {
    const char* name;
    const char* arguments;
    int gotRow;  // where the script's line shows the keys it read
  } cases[] = {
      {"a complete run", " run.cfg", 9},
      {"the usage banner, drawn below the typed lines", "", 13},
  };
  for (const AheadCase& c : cases) {
    ScratchDirectory directory;
    WriteRunFiles("");
    ASSERT_EQ(mkfifo("go.fifo", 0600), 0);
    TmuxTerminal terminal(80, 25, directory.Path(),
                          "read go < go.fifo; " + std::string(DICTUMIX_BINARY) + c.arguments +
                              "; read a; read b; echo \"got:$a,$b\"");
    terminal.SendKeys("one\rtwo\r");
    // The terminal echoes the keys once it holds them.
    ASSERT_TRUE(terminal.WaitForText("two", 10)) << c.name;
    ASSERT_TRUE(LetTheScriptGoOn(directory.Path() + "/go.fifo")) << c.name;
    ASSERT_EQ(terminal.WaitForExit(20), 0) << c.name << ": " << Escaped(terminal.CaptureRaw());
    const Screen screen = terminal.Capture();
    EXPECT_EQ(RowText(screen, c.gotRow), "got:one,two") << c.name << ": " << Escaped(terminal.CaptureRaw());
    if (c.arguments[0] != '\0') {
      EXPECT_EQ(RowText(screen, 0), "╔" + Repeat("═", 77) + "╗") << c.name;
      EXPECT_EQ(RowText(screen, 8), "╚" + Repeat("═", 77) + "╝") << c.name;
    } else {
      // The keys' echo as typed; the banner from the row below the cursor.
      const std::vector<std::string> expected = {
          "one", "two", "", "DICTUMIX.EXE  version 1.0",
          "Free software: a framed quotation for screens and BBS use.", "", "", "Usage:", "",
          "dictumix config_filename", "", "     config_filename is the name of the configuration file.", "",
      };
      for (std::size_t row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(RowText(screen, static_cast<int>(row)), expected[row]) << c.name << ", row " << row;
      }
    }
    EXPECT_TRUE(terminal.CursorVisible()) << c.name;
  }
}

}  // namespace
}  // namespace dictumix::testing
