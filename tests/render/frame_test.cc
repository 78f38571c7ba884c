/*
 * Checks the building blocks of the frame one line at a time, without drawing anything. The
 * OverlayText tests work on a Text alone; the others use the run state, where BuildFrameStrings
 * prepares the fixed lines before a composing function leaves its result in WorkLine. The Compose
 * helper puts a text into the state member that the chosen function reads, so one table can cover
 * four kinds of line. Limits are tested on both sides, since a text that is too wide is cut in
 * some lines and a failure in others.
 */
#include "render/frame.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/errors/run_time_error.h"
#include "tests/render/bulletin_layout.h"
#include "tests/support/raised_failure.h"
#include "tests/support/run_fixture.h"

namespace dictumix {
namespace {

using namespace render_test;
using testing::Escaped;
using testing::FailureOf;

TEST(FrameStringsTest, AreTheCodePage437BoxLines) {
  struct FrameCase {
    const char* name;
    // A pointer to member lets one loop check four different members of the same run state.
    Text RunState::*member;
    std::string expected;
  };
  const FrameCase cases[] = {
      {"top border", &RunState::TopBorder, TopBorder()},
      {"separator", &RunState::SeparatorLine, SeparatorLine()},
      {"bottom border", &RunState::BottomBorder, BottomBorder()},
      {"blank frame line", &RunState::BlankFrameLine, BlankFrameLine()},
  };
  testing::RunFixture f;
  BuildFrameStrings(f.state);
  for (const FrameCase& c : cases) {
    EXPECT_EQ((f.state.*c.member).Bytes(), c.expected) << c.name;
    EXPECT_EQ((f.state.*c.member).Length(), kFrameWidth) << c.name;
  }
}

// The number of bytes replaced is the smallest of the count, the length of the text and the room
// from the start to the end of the line. With start 5 in "abcdef" the room is 2, so count 9 and
// "XYZ" still replace just "ef" with "XY".
TEST(OverlayTextTest, OverwritesInPlaceAndNeverGrows) {
  struct OverlayCase {
    const char* name;
    const char* line;
    // Positions count from 1, so start 3 in "abcdef" is the "c".
    int start;
    int count;
    const char* text;
    const char* expected;
  };
  static const OverlayCase kCases[] = {
      {"count limits", "abcdef", 3, 2, "XYZ", "abXYef"},
      {"short text keeps the rest", "abcdef", 3, 5, "XY", "abXYef"},
      {"room limits, the rest is dropped", "abcdef", 5, 9, "XYZ", "abcdXY"},
      {"last position", "abcdef", 6, 3, "XYZ", "abcdeX"},
      {"count 0", "abcdef", 1, 0, "XYZ", "abcdef"},
      {"empty text", "abcdef", 2, 3, "", "abcdef"},
  };
  for (const OverlayCase& c : kCases) {
    Text line(c.line);
    OverlayText(line, c.start, c.count, Text(c.text));
    EXPECT_EQ(line.Bytes(), c.expected) << c.name;
  }
}

// The start must lie within the line even when nothing would be copied. An empty line has no such
// position, so start 1 with count 0 fails there, while the same arguments are accepted for
// "abcdef".
TEST(OverlayTextTest, BadStartOrCountIsFailureFiveInTheRenderLayer) {
  struct BadCase {
    const char* name;
    const char* line;
    int start;
    int count;
  };
  static const BadCase kCases[] = {
      {"start 0", "abcdef", 0, 1},
      {"start beyond the end", "abcdef", 7, 1},
      {"negative count", "abcdef", 2, -1},
      {"empty line", "", 1, 0},
  };
  for (const BadCase& c : kCases) {
    // Declared outside the try block so that its bytes can be checked after the failure.
    Text line(c.line);
    try {
      OverlayText(line, c.start, c.count, Text("XY"));
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.Number(), 5) << c.name;
      EXPECT_EQ(error.Where().segment, 0x3000) << c.name;
    }
    // The arguments have to be checked before the first byte is written, or a failure would leave
    // a half-changed line.
    EXPECT_EQ(line.Bytes(), c.line) << c.name << ": line changed";
  }
}

TEST(TitleLineTest, IsTheSameSeventyNineBytesEveryTime) {
  const std::string expected =
      "\xBA"
      " Dictumix version 1.0                       A new framed quotation every run "
      "\xBA";
  ASSERT_EQ(expected.size(), 79u);
  // Holds the TitleLine helper to a literal written out in full, as other tests build their
  // expected boxes from it.
  ASSERT_EQ(TitleLine(), expected);
  testing::RunFixture f;
  BuildFrameStrings(f.state);
  // The second round starts with WorkLine already filled, so it shows that composing does not
  // depend on what the line held before.
  for (int run = 1; run <= 2; ++run) {
    ComposeTitleLine(f.state);
    EXPECT_EQ(f.state.WorkLine.Bytes(), expected) << "composition " << run;
  }
}

// The lines whose text comes from the run state.
enum class Composed { kHeader, kSubtitle, kQuotation, kAttribution };

// Puts `first` (and `second`, for the header) where `line` takes its text
// from, and composes that line.
void Compose(RunState& state, Composed line, const std::string& first,
             const std::string& second) {
  switch (line) {
    case Composed::kHeader:
      // The header texts are taken from indexes 1 and 2 of ConfigLines, not 0 and 1.
      state.ConfigLines[1] = Text(first);
      state.ConfigLines[2] = Text(second);
      ComposeHeaderLine(state);
      break;
    case Composed::kSubtitle:
      state.Subtitle = Text(first);
      ComposeSubtitleLine(state);
      break;
    case Composed::kQuotation:
      // This is one field already cut out of the record; splitting at the separators is not tested
      // here.
      state.FieldText = Text(first);
      ComposeQuotationLine(state);
      break;
    case Composed::kAttribution:
      state.Attribution = Text(first);
      ComposeAttributionLine(state);
      break;
  }
}

std::string Letters(std::size_t n, char from = 'a') {
  std::string text;
  // The letters run through the alphabet and start again after 26, so a text shifted or cut by one
  // column no longer matches. Starting from 'A' keeps the second header text distinct from the
  // first.
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(from + static_cast<char>(i % 26));
  return text;
}

TEST(ComposedLineTest, LaysEachTextIntoTheFrame) {
  struct LineCase {
    const char* name;
    Composed line;
    std::string first;
    std::string second;
    std::string expected;
  };
  // The lengths sit at the limits. A header or attribution may fill 75 characters, columns 3 to
  // 77, while a subtitle or quotation may use 76 and reach column 78. "Left" and "Right" take 9 of
  // the 75, which leaves the gap of 66.
  const std::string a30 = Letters(30), b45 = Letters(45, 'A'), a40 = Letters(40),
                    b35 = Letters(35, 'A'), q76 = Letters(76), q77 = Letters(77),
                    q80 = Letters(80), a75 = Letters(75), s90 = Letters(90, 'A');
  const LineCase cases[] = {
      {"header 30+45 meet", Composed::kHeader, a30, b45, TextLine(a30 + b45)},
      {"header 40+35 meet", Composed::kHeader, a40, b35, TextLine(a40 + b35)},
      {"header with a gap", Composed::kHeader, "Left", "Right",
       TextLine("Left" + std::string(66, ' ') + "Right")},
      {"header line 1 only", Composed::kHeader, "Left", "", TextLine("Left")},
      {"header line 2 only", Composed::kHeader, "", "Right",
       TextLine(std::string(70, ' ') + "Right")},
      {"header both empty", Composed::kHeader, "", "", BlankFrameLine()},
      {"attribution empty", Composed::kAttribution, "", "", BlankFrameLine()},
      {"attribution right-aligned", Composed::kAttribution, "- Someone", "",
       TextLine(std::string(66, ' ') + "- Someone")},
      {"attribution of 75", Composed::kAttribution, a75, "", TextLine(a75)},
      {"subtitle", Composed::kSubtitle, "Today", "", TextLine("Today")},
      {"subtitle empty", Composed::kSubtitle, "", "", BlankFrameLine()},
      {"subtitle longer than the frame", Composed::kSubtitle, s90, "", OverBorderLine(s90)},
      {"quotation abc", Composed::kQuotation, "abc", "", TextLine("abc")},
      {"quotation of two blanks", Composed::kQuotation, "  ", "", BlankFrameLine()},
      {"quotation of 76 keeps the border", Composed::kQuotation, q76, "", TextLine(q76)},
      {"quotation of 77 replaces the border", Composed::kQuotation, q77, "",
       "\xBA " + q77},
      {"quotation of 80 drops three", Composed::kQuotation, q80, "",
       "\xBA " + q80.substr(0, 77)},
      {"quotation with control bytes", Composed::kQuotation, "a\x1B[5m\tb\x07", "",
       TextLine("a\x1B[5m\tb\x07")},
  };
  // All cases share one run state, so a border covered by an earlier case, such as the subtitle of
  // 90, must be back in the next line.
  testing::RunFixture f;
  BuildFrameStrings(f.state);
  for (const LineCase& c : cases) {
    Compose(f.state, c.line, c.first, c.second);
    EXPECT_EQ(f.state.WorkLine.Bytes(), c.expected)
        << c.name << ": " << Escaped(f.state.WorkLine.Bytes());
  }
}

// A subtitle or quotation line of up to 76 characters leaves the right
// border whole, so only a wider one is warned of.
TEST(ComposedLineTest, OnlyALineWiderThanSeventySixIsWarnedOf) {
  struct WarnCase {
    const char* name;
    Composed line;
    std::size_t width;
    std::string warning;  // the diagnostics at the end; empty for none
  } cases[] = {
      {"subtitle of 75", Composed::kSubtitle, 75, ""},
      {"subtitle of 76", Composed::kSubtitle, 76, ""},
      {"subtitle of 77", Composed::kSubtitle, 77,
       "dictumix: bbs.cfg:8: warning: the subtitle is 77 characters wide; at most 76 fit, the rest covers "
       "the frame's right border or is cut\n"},
      {"quotation line of 75", Composed::kQuotation, 75, ""},
      {"quotation line of 76", Composed::kQuotation, 76, ""},
      {"quotation line of 77", Composed::kQuotation, 77,
       "dictumix: quotes.txt:4: warning: quotation line 2 is 77 characters wide; at most 76 fit, the rest "
       "covers the frame's right border or is cut\n"},
  };
  for (const WarnCase& c : cases) {
    // A new fixture for each case keeps the warning of one from appearing in the diagnostics of
    // the next.
    testing::RunFixture f;
    BuildFrameStrings(f.state);
    f.state.ConfigName = Text("bbs.cfg");
    f.state.QuoteName = Text("quotes.txt");
    f.state.QuoteRecordLine = 4;
    f.state.LoopIndex = 2;
    Compose(f.state, c.line, Letters(c.width), "");
    // A line that is too wide is only warned of, so the program still ends with status 0.
    EXPECT_EQ(f.end.EndProgram(), 0) << c.name;
    EXPECT_EQ(f.diagnostics.Bytes(), c.warning) << c.name;
  }
}

TEST(ComposedLineTest, TooWideHeaderOrAttributionIsFailureFive) {
  struct WideCase {
    const char* name;
    Composed line;
    std::string first;
    std::string second;
  };
  // The header limit applies to the sum of both texts, so 76 characters fail even with an empty
  // second text. Two texts of 32767 add up to 65534, which a signed 16-bit integer would turn into
  // -2; the sum must not wrap and pass as narrow enough.
  const WideCase cases[] = {
      {"header 30+46", Composed::kHeader, Letters(30), Letters(46)},
      {"header 40+36", Composed::kHeader, Letters(40), Letters(36)},
      {"header 76+0", Composed::kHeader, Letters(76), ""},
      {"header of two longest texts", Composed::kHeader, std::string(32767, 'x'),
       std::string(32767, 'y')},
      {"attribution of 76", Composed::kAttribution, Letters(76), ""},
      {"attribution of the longest text", Composed::kAttribution, std::string(32767, 'z'), ""},
  };
  testing::RunFixture f;
  BuildFrameStrings(f.state);
  for (const WideCase& c : cases) {
    // Every case follows the failures before it on the same state, so a failed composition must
    // not keep the next one from being refused.
    EXPECT_EQ(FailureOf([&] { Compose(f.state, c.line, c.first, c.second); }), 5) << c.name;
  }
}

}  // namespace
}  // namespace dictumix
