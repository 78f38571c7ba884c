/*
 * Checks by a table that the search for a cursor report picks the first complete one, an escape, a
 * bracket, two numbers parted by a semicolon and an R, out of other bytes, and gives its numbers
 * and its position. Arrow keys, function keys and incomplete reports must not match.
 */
#include "runtime/terminal/cursor_report.h"

#include <gtest/gtest.h>

#include <string>

namespace dictumix {
namespace {

TEST(CursorReportTest, FindsTheFirstWholeReportAmongTypedKeys) {
  // The start and length count bytes in the input, so a caller can cut the report out. "ab" and
  // the three-byte arrow put the second case's report at 5; numbers held at 9999 still count all
  // their digits, giving 15.
  struct ReportCase {
    const char* name;
    std::string bytes;
    bool found;
    int row, column;
    std::size_t start, length;
  } cases[] = {
      {"a report alone", "\x1b[5;1R", true, 5, 1, 0, 6},
      {"between keys and an arrow", "ab\x1b[A\x1b[12;40Rcd", true, 12, 40, 5, 8},
      {"the first of two", "\x1b[1;2R\x1b[3;4R", true, 1, 2, 0, 6},
      {"a cut-off report, then a whole one", "\x1b[9;\x1b[2;3R", true, 2, 3, 4, 6},
      {"numbers held at 9999", "\x1b[123456;99999R", true, 9999, 9999, 0, 15},
      {"leading zeros", "\x1b[007;01R", true, 7, 1, 0, 9},
      {"an arrow key only", "\x1b[A", false, 0, 0, 0, 0},
      {"a function key with a modifier", "\x1b[1;5P", false, 0, 0, 0, 0},
      {"cut off after the semicolon", "\x1b[12;", false, 0, 0, 0, 0},
      {"no row", "\x1b[;5R", false, 0, 0, 0, 0},
      {"no column", "\x1b[5;R", false, 0, 0, 0, 0},
      {"one number only", "\x1b[5R", false, 0, 0, 0, 0},
      {"three numbers", "\x1b[1;2;3R", false, 0, 0, 0, 0},
      {"no escape", "[5;1R", false, 0, 0, 0, 0},
      {"nothing", "", false, 0, 0, 0, 0},
  };
  for (const ReportCase& c : cases) {
    const std::optional<CursorReport> report = FindCursorReport(c.bytes);
    ASSERT_EQ(report.has_value(), c.found) << c.name;
    if (!report) continue;
    EXPECT_EQ(report->row, c.row) << c.name;
    EXPECT_EQ(report->column, c.column) << c.name;
    EXPECT_EQ(report->start, c.start) << c.name;
    EXPECT_EQ(report->length, c.length) << c.name;
  }
}

}  // namespace
}  // namespace dictumix
