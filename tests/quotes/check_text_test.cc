/*
 * Checks what CheckTextBytes puts into a Report about a line of a configuration or of a quote
 * file, first for UTF-8 letters and then for a lone LF. Each case passes a TextLine together with
 * an lfReported flag that the caller owns, and reads the outcome from the counts and text of the
 * Report. Report and flag are made anew for each case, since both carry over from one call to the
 * next.
 */
#include "quotes/check_text.h"

#include <gtest/gtest.h>

#include <string>

namespace dictumix::quotes {
namespace {

TEST(CheckTextBytesTest, AdviceDependsOnTheFile) {
  // The blank in the name is why the expected iconv and mv commands hold it in single quotes;
  // bbs.txt in the next test needs none.
  const std::string file = "a b.cfg";
  const Text utf8("Caf\xC3\xA9");
  struct Case {
    const char* name;
    TextFile kind;
    std::string advice;
  } const cases[] = {
      {"a configuration is converted in place",
       TextFile::kConfiguration,
       "; convert the file to code page 437: iconv -f UTF-8 -t CP437//TRANSLIT 'a b.cfg' > 'a b.cfg.cp437' && mv "
       "'a b.cfg.cp437' 'a b.cfg'\n"},
      {"a quote file is made again by import", TextFile::kQuoteFile,
       "; convert the file to code page 437 (dictumix-quotes import)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Report report;
    bool lfReported = false;
    CheckTextBytes(report,
                   TextLine{.file = file, .kind = c.kind, .editorLine = 1, .text = utf8, .first = true, .shown = true,
                            .what = "line 1"},
                   lfReported);
    EXPECT_EQ(report.Problems(), 0);
    EXPECT_EQ(report.Warnings(), 1);
    // Only the end of the text is compared, so the advice must come last, while the wording of the
    // warning before it is left open.
    EXPECT_TRUE(report.Text().ends_with(c.advice)) << report.Text();
  }
}

// A run warns of the first configuration line holding a lone LF, and of
// the LF of whichever record it shows: check warns once a configuration,
// and of every record.
TEST(CheckTextBytesTest, ALoneLfIsReportedOnceAConfigurationAndForEveryRecord) {
  const Text first("one\ntwo");
  const Text second("three\nfour");
  struct Case {
    const char* name;
    TextFile kind;
    std::string report;
  } const cases[] = {
      {"a configuration", TextFile::kConfiguration,
       "bbs.txt:1: warning: the line holds a bare LF (an LF without CR, which does not end a line): is the file's "
       "line end CR LF? A run reads line 1 and the lines after it up to the next CR as one line; make every line end "
       "CR LF: sed -i 's/\\r*$/\\r/' bbs.txt\n"},
      {"a quote file", TextFile::kQuoteFile,
       "bbs.txt:1: warning: the record holds a bare LF (an LF without CR, which does not end a line): is the file's "
       "line end CR LF? A run reads line 1 and the lines after it up to the next CR as one line\n"
       "bbs.txt:3: warning: the record holds a bare LF (an LF without CR, which does not end a line): is the file's "
       "line end CR LF? A run reads line 2 and the lines after it up to the next CR as one line\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Report report;
    // Both calls below share this flag: for a configuration the second call must add nothing, for
    // a quote file it must warn again.
    bool lfReported = false;
    const std::string file = "bbs.txt";
    CheckTextBytes(report, TextLine{.file = file, .kind = c.kind, .editorLine = 1, .text = first, .first = true,
                                    .shown = false, .what = "line 1"},
                   lfReported);
    CheckTextBytes(report, TextLine{.file = file, .kind = c.kind, .editorLine = 3, .text = second, .first = false,
                                    .shown = false, .what = "line 2"},
                   lfReported);
    EXPECT_EQ(report.Problems(), 0);
    EXPECT_EQ(report.Text(), c.report);
  }
}

}  // namespace
}  // namespace dictumix::quotes
