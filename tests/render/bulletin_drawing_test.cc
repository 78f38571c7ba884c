/*
 * Draws whole bulletins with DrawBulletin and compares the plain file, the ANSI file and the
 * console with bytes put together by the layout helpers. A case describes its texts in a
 * BulletinInput, PrepareRun puts them into the run state, and FinishRun or the failure end closes
 * the run before the files are read. DefaultBox supplies the expected lines, and a case replaces
 * just those that its input changes. One box description yields both the plain and the ANSI
 * expectation, so the two files are held to the same layout.
 */
#include "render/bulletin_drawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "render/regular_end.h"
#include "runtime/errors/run_time_error.h"
#include "tests/render/bulletin_layout.h"
#include "tests/render/prepared_bulletin.h"
#include "tests/support/run_fixture.h"

namespace dictumix {
namespace {

using namespace render_test;
using testing::Escaped;
using testing::ReadFile;

TEST(BulletinFilesTest, HoldEveryLineToTheByte) {
  struct RunCase {
    const char* name;
    BulletinInput input;
    ExpectedBox box;
  };
  const std::string q77 = Letters(77), q80 = Letters(80);
  std::vector<RunCase> cases;
  cases.push_back({"normal run", {}, DefaultBox()});
  {
    // Six separators put Who into field 7, the attribution, and the empty fields before it draw no
    // lines. The 72 blanks and 3 letters make 75 characters from column 3, so the text ends in
    // column 77 with one blank before the border.
    RunCase c{"no quotation field, an attribution", {}, DefaultBox()};
    c.input.record = "\xFE\xFE\xFE\xFE\xFE\xFEWho";
    c.box.quotations = {};
    c.box.attribution = TextLine(std::string(72, ' ') + "Who");
    cases.push_back(c);
  }
  {
    // Without an attribution its line is still drawn, as a blank frame line; absent quotations
    // take up no line at all.
    RunCase c{"empty record", {}, DefaultBox()};
    c.input.record = "";
    c.box.quotations = {};
    c.box.attribution = BlankFrameLine();
    cases.push_back(c);
  }
  {
    RunCase c{"six quotation lines, field 8 ignored", {}, DefaultBox()};
    // The literal is split before "four", "five" and "eight" because f and e are hex digits and
    // would otherwise be read as part of the \xFE escape.
    c.input.record = "one\xFEtwo\xFEthree\xFE" "four\xFE" "five\xFEsix\xFEWho\xFE" "eight";
    c.box.quotations = {TextLine("one"),  TextLine("two"), TextLine("three"),
                        TextLine("four"), TextLine("five"), TextLine("six")};
    c.box.attribution = TextLine(std::string(72, ' ') + "Who");
    cases.push_back(c);
  }
  {
    RunCase c{"empty pre- and post-frame lines", {}, DefaultBox()};
    c.input.pre = "";
    c.input.post = "";
    cases.push_back(c);
  }
  {
    RunCase c{"fields 1 and 3 without field 2, a field of blanks", {}, DefaultBox()};
    // An empty field is skipped, so "three" moves up directly below "one", but a field of two
    // blanks is not empty and gets its own line.
    c.input.record = "one\xFE\xFEthree\xFE  \xFE\xFE\xFEWho";
    c.box.quotations = {TextLine("one"), TextLine("three"), BlankFrameLine()};
    c.box.attribution = TextLine(std::string(72, ' ') + "Who");
    cases.push_back(c);
  }
  {
    RunCase c{"quotations of 77 and 80 characters", {}, DefaultBox()};
    // Text starts in column 3, so 77 characters reach column 79 and replace the right border; of
    // 80 characters the last three are dropped.
    c.input.record = q77 + "\xFE" + q80;
    c.box.quotations = {OverBorderLine(q77), OverBorderLine(q80)};
    c.box.attribution = BlankFrameLine();
    cases.push_back(c);
  }
  {
    RunCase c{"control bytes pass unchanged", {}, DefaultBox()};
    c.input.pre = "\x1B[0m\x01";
    // Each control byte counts as one column when the line is padded, the tab included, so the
    // line stays 79 bytes long.
    c.input.record = "tab\there\x1B[5m\x07\x0C\xFE\x1A\x08";
    c.box.quotations = {TextLine("tab\there\x1B[5m\x07\x0C"), TextLine("\x1A\x08")};
    c.box.attribution = BlankFrameLine();
    cases.push_back(c);
  }
  {
    RunCase c{"both header lines empty, empty subtitle", {}, DefaultBox()};
    c.input.header1 = "";
    c.input.header2 = "";
    c.input.subtitle = "";
    c.box.header = BlankFrameLine();
    c.box.subtitle = BlankFrameLine();
    cases.push_back(c);
  }

  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string plain, ansi;
    {
      testing::RunFixture f;
      PrepareRun(f.state, c.input);
      DrawBulletin(f.state);
      EXPECT_EQ(FinishRun(f.state), 0);
      plain = ReadFile(kPlainName);
      ansi = ReadFile(kAnsiName);
    }
    const std::string around = c.input.pre + kLineEnd;
    const std::string after = c.input.post + kLineEnd;
    EXPECT_EQ(plain, around + PlainBox(c.box) + after) << Escaped(plain);
    EXPECT_EQ(ansi, around + AnsiBox(c.box) + after) << Escaped(ansi);
    const std::size_t q = c.box.quotations.size();
    const std::size_t configured = c.input.pre.size() + c.input.post.size();
    // Seven lines are there in every box: 7 * 81 = 567 bytes, plus 4 for the line ends of the pre-
    // and post-frame lines. Each quotation adds 79 bytes and a line end.
    EXPECT_EQ(plain.size(), 571 + 81 * q + configured);
    // A line written whole takes 93 bytes and a framed one 117, for its extra colour strings. Four
    // whole lines, three framed ones, 4 bytes of clearing and two line ends give 372 + 351 + 4 + 4
    // = 731.
    EXPECT_EQ(ansi.size(), 731 + 117 * q + configured);
  }
}

TEST(BulletinFilesTest, FailureWhileDrawingLeavesTheLinesAboveIt) {
  struct FailureCase {
    const char* name;
    BulletinInput input;
    std::size_t linesWritten;  // box lines complete before the failure
    std::size_t quotations;    // quotation lines among them
  };
  BulletinInput wideHeader;
  wideHeader.header1 = Letters(30);
  // The two header texts may take 75 characters together; 30 + 46 is one too many.
  wideHeader.header2 = Letters(46);
  BulletinInput wideAttribution;
  // The attribution is also limited to 75 characters. It fails after top border, title, header,
  // separator, subtitle and two quotations, which makes the 7 lines of its case.
  wideAttribution.record = "Be kind.\xFE" "Always.\xFE\xFE\xFE\xFE\xFE" + Letters(76);
  const FailureCase cases[] = {
      {"header too wide: top border and title", wideHeader, 2, 0},
      {"attribution too wide: all up to the last quotation", wideAttribution, 7, 2},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string plain, ansi;
    {
      testing::RunFixture f;
      PrepareRun(f.state, c.input);
      try {
        DrawBulletin(f.state);
        ADD_FAILURE() << "no failure";
      } catch (const RunTimeError& error) {
        EXPECT_EQ(error.Number(), 5);
        f.end.FailureEnd(error);
      }
      // The failure end leaves the console colours as they were.
      EXPECT_EQ(f.console.State().Foreground, 11);
      EXPECT_EQ(f.console.State().Background, 1);
      EXPECT_EQ(f.console.State().CursorRow, static_cast<int>(c.linesWritten) + 1);
      plain = ReadFile(kPlainName);
      ansi = ReadFile(kAnsiName);
    }
    const std::string around = c.input.pre + kLineEnd;
    // DefaultBox fits both cases because the comparison stops before the line that failed. The
    // post-frame line must be absent too.
    EXPECT_EQ(plain, around + PlainBox(DefaultBox(), c.linesWritten)) << Escaped(plain);
    EXPECT_EQ(ansi, around + AnsiBox(DefaultBox(), c.linesWritten)) << Escaped(ansi);
  }
}

TEST(BulletinConsoleTest, ShowsTheBoxInItsColoursFromTheTopLeft) {
  testing::RunFixture f;
  // Earlier output, which the clearing must remove.
  for (int row = 1; row <= 30; ++row) f.console.ConsoleWriteLine(Text("earlier output"));
  BulletinInput input;
  const std::string q77 = Letters(77);
  input.record = "abc\xFE" + q77 + "\xFE\xFE\xFE\xFE\xFE- Anonymous";
  PrepareRun(f.state, input);
  DrawBulletin(f.state);

  ExpectedBox box = DefaultBox();
  box.quotations = {TextLine("abc"), OverBorderLine(q77)};
  // The inner attribute of each box line; 0 for a line drawn whole.
  const std::uint8_t inner[] = {0, 0x1E, 0, 0, 0x1A, 0x1E, 0x1E, 0x1F, 0};
  const auto lines = BoxLines(box);
  ASSERT_EQ(lines.size(), std::size(inner));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    for (int column = 1; column <= 79; ++column) {
      const Cell cell = f.screen.CellAt(row, column);
      // Column 79 keeps the border colour even in the row where the 77th character of the
      // quotation has replaced the border.
      const bool border = inner[i] == 0 || column == 1 || column == 79;
      // The cast to unsigned char keeps frame bytes such as 0xBA from comparing as negative
      // numbers where char is signed.
      EXPECT_EQ(cell.byte, static_cast<unsigned char>(lines[i].first[static_cast<std::size_t>(column - 1)]))
          << "row " << row << " column " << column;
      EXPECT_EQ(cell.attribute, border ? 0x1B : inner[i]) << "row " << row << " column " << column;
    }
    // Box lines are 79 wide, so column 80 must keep the cleared cell, a blank with attribute 7.
    EXPECT_EQ(f.screen.CellAt(row, 80), (Cell{' ', 7})) << "row " << row << " column 80";
  }
  for (int row = static_cast<int>(lines.size()) + 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(f.screen.CellAt(row, column), (Cell{' ', 7})) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(f.console.State().CursorRow, static_cast<int>(lines.size()) + 1);
  EXPECT_EQ(f.console.State().CursorColumn, 1);

  EXPECT_EQ(FinishRun(f.state), 0);
  // The regular end puts the colours back to 7 on 0, unlike the failure end, which leaves 11 on 1.
  EXPECT_EQ(f.console.State().Foreground, 7);
  EXPECT_EQ(f.console.State().Background, 0);
  EXPECT_EQ(f.console.State().Attribute, 7);
}

TEST(BulletinConsoleTest, RedirectedOutputHoldsOnlyTheBoxLines) {
  testing::ScratchDirectory directory;
  testing::CapturedOutput output;
  // The services get a pointer to the output, so it is declared before them and destroyed after
  // them.
  RunServices services(ConsoleSetup{.OutputRedirected = true}, &output);
  RunState& state = services.State();

  PrepareRun(state, BulletinInput{});
  DrawBulletin(state);
  EXPECT_EQ(FinishRun(state), 0);

  // The pre- and post-frame lines belong to the files alone and must not show up here.
  const std::string expected = PlainBox(DefaultBox());
  EXPECT_EQ(output.Bytes(), expected) << Escaped(output.Bytes());
  EXPECT_EQ(output.Bytes().find('\x1B'), std::string::npos);
  EXPECT_EQ(output.Bytes().find('\x0C'), std::string::npos);
}

}  // namespace
}  // namespace dictumix
