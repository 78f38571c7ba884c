/*
 * Runs the line writers on a prepared run and compares what they leave on the screen, in the plain
 * file and in the ANSI file. ComposeQuotationLine turns FieldText into WorkLine, which
 * WriteFramedLine then writes, so that order matters. PrepareRun comes first because it opens the
 * display files, and CloseAll comes before they are read back.
 */
#include "render/line_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "inputs/quote_record.h"
#include "render/frame.h"
#include "render/palette.h"
#include "tests/render/bulletin_layout.h"
#include "tests/render/prepared_bulletin.h"
#include "tests/support/run_fixture.h"

namespace dictumix {
namespace {

using namespace render_test;
using testing::Escaped;
using testing::ReadFile;

TEST(LineWriterTest, WorkedExampleAbcToTheByte) {
  testing::RunFixture f;
  PrepareRun(f.state, BulletinInput{});
  f.state.FieldText = Text("abc");
  ComposeQuotationLine(f.state);
  WriteFramedLine(f.state, f.state.WorkLine, 14, 11);
  f.files.CloseAll();

  // Border, blank, 3 letters, 73 blanks and border make 79 bytes, and CR LF makes 81. The literal
  // is split before abc because those letters are hex digits and would be taken into the \x20
  // escape.
  const std::string plain = "\xBA\x20" "abc" + std::string(73, '\x20') + "\xBA\x0D\x0A";
  // A colour change is 7 bytes of foreground and 5 of background, so three changes add 36 to the
  // plain 81.
  const std::string ansi = "\x1B\x5B\x31\x3B\x33\x36\x6D" "\x1B\x5B\x34\x34\x6D" "\xBA"
                           "\x1B\x5B\x31\x3B\x33\x33\x6D" "\x1B\x5B\x34\x34\x6D" "\x20"
                           "abc" + std::string(73, '\x20') +
                           "\x1B\x5B\x31\x3B\x33\x36\x6D" "\x1B\x5B\x34\x34\x6D" "\xBA\x0D\x0A";
  ASSERT_EQ(plain.size(), 81u);
  ASSERT_EQ(ansi.size(), 117u);
  EXPECT_EQ(ReadFile(kPlainName), plain) << Escaped(ReadFile(kPlainName));
  EXPECT_EQ(ReadFile(kAnsiName), ansi) << Escaped(ReadFile(kAnsiName));
}

TEST(LineWriterTest, AWholeLineGoesToTheConsoleAndBothFilesTheAnsiFileClearedFirstWhenAsked) {
  struct WholeCase {
    const char* name;
    bool clear;
    std::string ansiStart;
  };
  const WholeCase cases[] = {
      {"first line of the box", true, kClearScreen},
      {"any later line", false, ""},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RunFixture f;
    PrepareRun(f.state, BulletinInput{});
    f.state.Screen.SetColour(kFrameForeground, kFrameBackground);
    WriteWholeLine(f.state, f.state.SeparatorLine, c.clear);
    EXPECT_EQ(f.console.State().CursorRow, 2);
    EXPECT_EQ(f.console.State().CursorColumn, 1);
    const std::string shown = SeparatorLine();
    for (int column = 1; column <= 79; ++column) {
      // Columns count from 1, the string from 0; the cast keeps bytes above 0x7F from turning
      // negative where char is signed.
      const auto byte = static_cast<unsigned char>(shown[static_cast<std::size_t>(column - 1)]);
      EXPECT_EQ(f.screen.CellAt(1, column), (Cell{byte, 0x1B})) << "column " << column;
    }
    f.files.CloseAll();
    EXPECT_EQ(ReadFile(kPlainName), SeparatorLine() + kLineEnd);
    EXPECT_EQ(ReadFile(kAnsiName), c.ansiStart + kBrightCyan + kBlueBackground + SeparatorLine() + kLineEnd)
        << Escaped(ReadFile(kAnsiName));
  }
}

TEST(LineWriterTest, AFramedLineHasItsInnerColourBetweenBordersInTheFrameColours) {
  testing::RunFixture f;
  PrepareRun(f.state, BulletinInput{});
  f.state.Screen.SetColour(kFrameForeground, kFrameBackground);
  f.state.FieldText = Text("abc");
  ComposeQuotationLine(f.state);
  WriteFramedLine(f.state, f.state.WorkLine, 10, kPaletteBrightGreen);

  EXPECT_EQ(f.screen.CellAt(1, 1), (Cell{0xBA, 0x1B}));
  // The inner colour starts right after the border, so even this blank has it: 0x1A is background
  // 1 with foreground 10, the border's 0x1B foreground 11.
  EXPECT_EQ(f.screen.CellAt(1, 2), (Cell{' ', 0x1A}));
  EXPECT_EQ(f.screen.CellAt(1, 3), (Cell{'a', 0x1A}));
  EXPECT_EQ(f.screen.CellAt(1, 78), (Cell{' ', 0x1A}));
  EXPECT_EQ(f.screen.CellAt(1, 79), (Cell{0xBA, 0x1B}));
  // The frame colours must be back in force, or a whole line written next would not start in them.
  EXPECT_EQ(f.console.State().Foreground, kFrameForeground);
  EXPECT_EQ(f.console.State().Background, kFrameBackground);
  EXPECT_EQ(f.console.State().CursorRow, 2);
  f.files.CloseAll();
  const std::string line = TextLine("abc");
  EXPECT_EQ(ReadFile(kAnsiName), AnsiFramed(line, kBrightGreen)) << Escaped(ReadFile(kAnsiName));
}

}  // namespace
}  // namespace dictumix
