#include "quotes/check_report.h"

#include <gtest/gtest.h>

namespace dictumix::quotes {
namespace {

// show draws a record when no problem of the set-up or of that record
// stands in its way; problems of other records and warnings do not.
TEST(ReportTest, TellsTheProblemsAndWarningsThatConcernARecord) {
  Report report;
  report.Problem("bbs.cfg", 4, "the set-up");
  report.Warning("bbs.cfg", 1, "set-up warning");
  report.Problem("quotes.txt", 2, "record 2", 2);
  report.Warning("quotes.txt", 2, "record 2 warning", 2);
  report.Warning("quotes.txt", 2, "the drawing's", 2);
  report.Problem("quotes.txt", 5, "record 5", 5);
  report.Warning("quotes.txt", 5, "record 5 warning", 5);
  report.Note("a note");
  EXPECT_EQ(report.Problems(), 3);
  EXPECT_EQ(report.Warnings(), 4);
  EXPECT_EQ(report.ProblemsFor(2), 2);
  EXPECT_EQ(report.ProblemsFor(3), 1);
  EXPECT_EQ(report.ProblemTextFor(5), "bbs.cfg:4: the set-up\nquotes.txt:5: record 5\n");
  EXPECT_EQ(report.Text(),
            "bbs.cfg:4: the set-up\nbbs.cfg:1: warning: set-up warning\nquotes.txt:2: record 2\n"
            "quotes.txt:2: warning: record 2 warning\nquotes.txt:2: warning: the drawing's\nquotes.txt:5: record 5\n"
            "quotes.txt:5: warning: record 5 warning\na note\n");
}

TEST(ReportTest, BytesThatCouldDriveATerminalAreEscaped) {
  Report report;
  report.Problem("a\x1b[2Jb.cfg", 1, "x\x07y");
  EXPECT_EQ(report.Text().find('\x1b'), std::string::npos) << report.Text();
  EXPECT_EQ(report.Text().find('\x07'), std::string::npos) << report.Text();
}

}  // namespace
}  // namespace dictumix::quotes
