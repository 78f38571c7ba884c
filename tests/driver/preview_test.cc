// The preview run of dictumix-quotes show: the run's own stages with the
// files' side switched off, beside a whole run on the same set-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/program.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/run_fixture.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::AgeFiles;
using testing::RunFixture;
using testing::Snapshot;
using testing::WriteFile;

constexpr char kConfig[] =
    "Left\r\nRight\r\nbulletin.ans\r\nbulletin.asc\r\nquotes.txt\r\nBefore\r\nAfter\r\nSub\r\n";

void WriteSetUp(const std::string& quotes, const std::string& counter) {
  WriteFile("bbs.cfg", kConfig);
  WriteFile("quotes.txt", quotes);
  WriteFile("quote1.num", counter);
  WriteFile("bulletin.ans", "old\r\n");
  WriteFile("bulletin.asc", "old\r\n");
  AgeFiles({"bbs.cfg", "quotes.txt", "quote1.num", "bulletin.ans", "bulletin.asc"});
}


const std::string kQuotes = "One\xFE\xFE\xFE\xFE\xFE\xFE" "A\r\nTwo\xFE" "and two\xFE\xFE\xFE\xFE\xFE" "B\r\n";

TEST(PreviewTest, DrawsTheRunsScreenAndChangesNoFile) {
  std::vector<Cell> runs;
  {
    RunFixture run;
    WriteSetUp(kQuotes, " 2 \r\n");
    EXPECT_EQ(run.services.Run([](RunState& state) { return MainSequence(state, Text("bbs.cfg")); }), 0);
    runs = run.screen.Cells();
  }
  RunFixture preview;
  WriteSetUp(kQuotes, " 1 \r\n");
  const auto before = Snapshot();
  EXPECT_EQ(preview.services.Run([](RunState& state) { return PreviewSequence(state, Text("bbs.cfg"), 2); }), 0);
  EXPECT_TRUE(preview.screen.Cells() == runs) << "row 7 of the preview: " << preview.screen.RowBytes(7);
  EXPECT_TRUE(Snapshot() == before) << "the preview changed a file";
}

// A run that fails while drawing has advanced the counter; a preview
// changes nothing, whatever end it takes.
TEST(PreviewTest, AFailureWhileDrawingChangesNoFile) {
  RunFixture preview;
  WriteSetUp("One\r\nTwo\xFE\xFE\xFE\xFE\xFE\xFE" + std::string(80, 'a') + "\r\n", " 1 \r\n");
  const auto before = Snapshot();
  EXPECT_EQ(preview.services.Run([](RunState& state) { return PreviewSequence(state, Text("bbs.cfg"), 2); }),
            failure::kIllegalFunctionCall);
  EXPECT_TRUE(Snapshot() == before) << "the preview changed a file";
}

// A set-up that every stage warns of (a configuration line holding an LF,
// a display file's name ending in a blank, a record of eight fields with a
// bare LF, a quotation line too wide): the preview of record 2 gives the
// warnings of the run showing it, in the run's order.
TEST(PreviewTest, GivesTheWarningsOfTheRunShowingTheRecord) {
  const std::string config = "Left\r\nRight\r\nbulletin.ans\r\nbulletin.asc \r\nquotes.txt\r\nBe\nfore\r\n"
                             "After\r\nSub\r\n";
  const std::string quotes =
      "One\r\na\nb\xFE" + std::string(80, 'w') + "\xFE\xFE\xFE\xFE\xFE" "B\xFEtoo\r\nThree\r\n";
  std::string runs;
  {
    RunFixture run;
    WriteSetUp(quotes, " 2 \r\n");
    WriteFile("bbs.cfg", config);
    EXPECT_EQ(run.services.Run([](RunState& state) { return MainSequence(state, Text("bbs.cfg")); }), 0);
    runs = run.diagnostics.Bytes();
  }
  EXPECT_NE(runs.find("bbs.cfg:6: warning:"), std::string::npos) << runs;
  EXPECT_NE(runs.find("bbs.cfg:4: warning:"), std::string::npos) << runs;
  EXPECT_NE(runs.find("quotes.txt:2: warning: the record holds a bare LF"), std::string::npos) << runs;
  EXPECT_NE(runs.find("quotes.txt:2: warning: the record has 8 fields"), std::string::npos) << runs;
  EXPECT_NE(runs.find("quotes.txt:2: warning: quotation line 2 is 80"), std::string::npos) << runs;
  RunFixture preview;
  WriteSetUp(quotes, " 1 \r\n");
  WriteFile("bbs.cfg", config);
  EXPECT_EQ(preview.services.Run([](RunState& state) { return PreviewSequence(state, Text("bbs.cfg"), 2); }), 0);
  EXPECT_EQ(preview.diagnostics.Bytes(), runs);
}

}  // namespace
}  // namespace dictumix
