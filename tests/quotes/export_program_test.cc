// Whole runs of the built dictumix-quotes export, and the round trip
// through export and import.
#include <gtest/gtest.h>

#include "tests/quotes/quotes_run.h"
#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::Escaped;
using dictumix::testing::ReadFile;
using dictumix::testing::ScratchDirectory;
using dictumix::testing::WriteFile;
using testing::RunQuotes;

// Fields 1 to 6 of a record are quotation lines and field 7 is the attribution. In the record that
// starts with A, the empty fields vanish, the field with one blank becomes an empty line, and the
// eighth and ninth fields are dropped. The literals are split there because B, C, A and e are hex
// digits and would otherwise extend the escape before them.
TEST(ExportProgramTest, WritesEachKindOfRecordAsFortuneFormat) {
  ScratchDirectory directory;
  WriteFile("quotes.txt",
            "Line one\xFEline two\xFE\xFE\xFE\xFE\xFEWho Said It\r\n"   // two lines and an attribution
            "\xFE\xFE\xFE\xFE\xFE\xFEOnly an attribution\r\n"            // no quotation line
            "No delimiter at all\r\n"                                  // one line, no attribution
            "A\xFE\xFE" "B\xFE \xFE" "C\xFE\xFE" "Author\xFE" "eighth\xFEninth\r\n"  // gaps, a blank line, nine fields
            "Caf\x82 \xC9\xCD\xBB\xFE\xFE\xFE\xFE\xFE\xFE" "M\x81ller\r"  // code page 437 letters, box drawing; a CR alone
            "Said:\xFE-- not an attribution\r\n"                      // would read as one
            "\r\n"                                                    // an empty record
            "Last, without a line end");
  const auto run = RunQuotes({"export", "quotes.txt"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  // A line with % stands between records, so the empty record shows as two such lines in a row.
  // The record Said: gets a closing -- with nothing behind it, so that its own last line, which
  // begins with dashes, is not the one in the attribution's place.
  EXPECT_EQ(run.output,
            "Line one\nline two\n\t\t-- Who Said It\n"
            "%\n\t\t-- Only an attribution\n"
            "%\nNo delimiter at all\n"
            "%\nA\nB\n\nC\n\t\t-- Author\n"
            "%\nCaf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n\t\t-- M\xC3\xBCller\n"
            "%\nSaid:\n-- not an attribution\n--\n"
            "%\n"
            "%\nLast, without a line end\n");
}

// Neither file exists, yet the reasons differ: the question mark makes the second name unusable as
// a name. The message goes to the error output and the exit status is 1.
TEST(ExportProgramTest, ReportsAQuoteFileItCannotRead) {
  ScratchDirectory directory;
  const auto missing = RunQuotes({"export", "missing.txt"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.output, "");
  EXPECT_EQ(missing.errors, "dictumix-quotes: missing.txt: cannot be read: File not found\n");
  const auto badName = RunQuotes({"export", "a?b"});
  EXPECT_EQ(badName.exitStatus, 1);
  EXPECT_EQ(badName.errors, "dictumix-quotes: a?b: cannot be read: Bad file name\n");
}

// A record that cannot be read ends the export: the records before it are
// written, the failure names its line, and the status is 1. Many records
// first, so that part of the text has gone out before the failure.
TEST(ExportProgramTest, ARecordItCannotReadEndsItAfterTheRecordsBefore) {
  ScratchDirectory directory;
  std::string quotes;
  std::string expected;
  for (int i = 1; i <= 3000; ++i) {
    const std::string line = "Record number " + std::to_string(i) + " with some words to make it longer";
    quotes += line + "\xFE\xFE\xFE\xFE\xFE\xFE" "Author\r\n";
    expected += (i > 1 ? "%\n" : "") + line + "\n\t\t-- Author\n";
  }
  WriteFile("quotes.txt", quotes + std::string(40000, 'x') + "\r\nAfter\r\n");
  const auto run = RunQuotes({"export", "quotes.txt"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors, "dictumix-quotes: quotes.txt:3001: cannot be read: Illegal function call\n");
  EXPECT_EQ(run.output, expected);
}

// Appended to the quote file it reads, the text would be read again as
// records, for ever: export refuses it and leaves the file as it was.
TEST(ExportProgramTest, RefusesAStandardOutputThatIsTheQuoteFile) {
  ScratchDirectory directory;
  const std::string quotes = "One\xFE\xFE\xFE\xFE\xFE\xFEMe\r\n";
  WriteFile("quotes.txt", quotes);
  const auto run = dictumix::testing::RunCommandLine(
      {"sh", "-c", std::string("exec \"$0\" export quotes.txt >> quotes.txt"), testing::QuotesBinary()}, {});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors,
            "dictumix-quotes: standard output: the standard output is the quote file quotes.txt, which export "
            "reads\n");
  EXPECT_EQ(ReadFile("quotes.txt"), quotes);
}

// Text that import makes a quote file of, with every kind of record that
// import can make.
constexpr char kVariedFortunes[] =
    "Plain.\n\t\t-- Someone\n%\n"
    "    Indented first line\nthen a second\n\n\nafter a gap\n%\n"
    "Only lines, no attribution\n%\n"
    "\t\t-- Only an attribution\n%\n"
    "\t\t--\n%\n"
    "One\nTwo\nThree\nFour\nFive\nSix\nSeven\nEight\n%\n"
    "\xE2\x80\x9CTypography\xE2\x80\x9D \xE2\x80\x94 caf\xC3\xA9 \xE2\x80\xA6\n-- Ren\xC3\xA9\n%\n"
    "A long line that has to be wrapped because it runs well past the seventy-six columns of the frame\n%\n"
    "Short.\n-- Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa Lambda Mu Nu Xi Omicron\n%\n"
    "Dialogue:\n-- Who is there?\n  Nobody.\n";

// One quotation a line, for import --lines. The lines put the mark -- where finding an attribution
// is hardest: at the start, at the end with nothing after it, and twice in one line.
constexpr char kVariedLines[] =
    "-- starts like an attribution\n"
    "ends with a mark -- \n"
    "Two -- marks -- Here\n";

// Compares two quote files, not the source with its export, because the first import may wrap
// lines and shorten attributions. What it wrote must then survive export and a second import byte
// for byte.
TEST(RoundTripTest, ImportOfTheExportGivesBackTheQuoteFile) {
  ScratchDirectory directory;
  WriteFile("varied.txt", kVariedFortunes);
  WriteFile("varied.lines", kVariedLines);
  const struct {
    const char* name;
    std::vector<std::string> import;
  } kSources[] = {{"fortunes", {"import", "-o", "first.txt", "varied.txt"}},
                  {"lines", {"import", "--lines", "-o", "first.txt", "varied.lines"}}};
  for (const auto& source : kSources) {
    SCOPED_TRACE(source.name);
    // Stops at a failure, because in the second round first.txt still exists from the first one
    // and the later steps would go on with the wrong text.
    ASSERT_EQ(RunQuotes(source.import).exitStatus, 0);
    const auto exported = RunQuotes({"export", "first.txt"});
    ASSERT_EQ(exported.exitStatus, 0) << exported.errors;
    WriteFile("exported.txt", exported.output);
    // Without --lines for both sources, since export writes the fortune format whatever the quote
    // file was made from.
    const auto again = RunQuotes({"import", "-o", "second.txt", "exported.txt"});
    ASSERT_EQ(again.exitStatus, 0) << again.errors;
    EXPECT_EQ(Escaped(ReadFile("second.txt")), Escaped(ReadFile("first.txt"))) << exported.output;
  }
}

}  // namespace
}  // namespace dictumix::quotes
