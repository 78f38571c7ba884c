#include "inputs/rotation_counter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inputs/configuration.h"
#include "tests/inputs/input_runs.h"
#include "tests/support/raised_failure.h"
#include "tests/support/file_reads.h"

namespace dictumix::testing {
namespace {

constexpr char kOldDisplay[] = "old contents\r\n";

// The records R1 ... Rn, as the quote file's text.
std::string NumberedRecords(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "R" + std::to_string(i) + "\r\n";
  return text;
}

const std::string kAbc = QuoteText({"A", "B", "C"});
const std::string kTooLongLine(static_cast<std::size_t>(Text::kMaxLength), 'L');

// Lays out the files of a run in the current directory; the display files
// exist with old contents, so that a change to them shows.
void LayOut(const std::string& counter, const std::string& quotes) {
  WriteFile(kConfigName, StandardConfig());
  WriteFile(kQuoteName, quotes);
  WriteFile(kCounterFileName, counter);
  WriteFile(kAnsiName, kOldDisplay);
  WriteFile(kPlainName, kOldDisplay);
}

struct SelectionCase {
  const char* name;
  std::string counter;       // the counter file before the run
  std::string quotes;        // the quote file
  std::string record;        // QuoteRecord afterwards
  std::string counterAfter;  // the counter file after the run
  int recordLine;            // QuoteRecordLine: the record's line in the quote file
};

void ExpectSelection(const SelectionCase& c) {
  ScratchDirectory directory;
  LayOut(c.counter, c.quotes);
  InputRun run;
  ASSERT_EQ(run.Run(), 0) << c.name;
  EXPECT_EQ(Escaped(run.state.QuoteRecord.Bytes()), Escaped(c.record)) << c.name;
  EXPECT_EQ(Escaped(ReadFile(kCounterFileName)), Escaped(c.counterAfter)) << c.name;
  EXPECT_EQ(run.state.QuoteRecordLine, c.recordLine) << c.name;
}

TEST(SelectQuotationTest, SelectsTheRecordAndTheNextCounter) {
  const SelectionCase cases[] = {
      {"counter 0: nothing read", " 0 \r\n", kAbc, "", " 0 \r\n", 0},
      {"counter -4: nothing read", "-4\r\n", kAbc, "", " 0 \r\n", 0},
      {"counter 0 over an empty quote file", "0", "", "", " 0 \r\n", 0},
      {"counter 1: the first record", " 1 \r\n", kAbc, "A", " 2 \r\n", 1},
      {"counter L: the last record", " 3 \r\n", kAbc, "C", " 4 \r\n", 3},
      {"counter L + 1: back to the first", " 4 \r\n", kAbc, "A", " 2 \r\n", 1},
      {"counter 5 over 3 records", " 5 \r\n", kAbc, "B", " 6 \r\n", 2},
      {"counter 9 over 3 records", " 9 \r\n", kAbc, "C", " 10 \r\n", 3},
      {"counter 10 over 3 records", " 10 \r\n", kAbc, "A", " 2 \r\n", 1},
      {"one record, counter 1", " 1 \r\n", QuoteText({"X"}), "X", " 2 \r\n", 1},
      {"one record, counter 2", " 2 \r\n", QuoteText({"X"}), "X", " 2 \r\n", 1},
      {"one record, counter 32766", " 32766 \r\n", QuoteText({"X"}), "X", " 2 \r\n", 1},
      {"32767 over 3 records shows record 1", " 32767 \r\n", kAbc, "A", " 2 \r\n", 1},
      {"32767 over 2 records shows record 1", " 32767 \r\n", QuoteText({"A", "B"}), "A", " 2 \r\n", 1},
      {"32767 over 1 record", " 32767 \r\n", QuoteText({"X"}), "X", " 2 \r\n", 1},
      {"32767 over 32766 records shows record 1", " 32767 \r\n", NumberedRecords(32766), "R1", " 2 \r\n", 1},
      {"last line without line end", " 2 \r\n", "A\r\nB", "B", " 3 \r\n", 2},
      {"last line without line end, then the wrap", " 3 \r\n", "A\r\nB", "A", " 2 \r\n", 1},
      {"an empty line is an empty record", " 2 \r\n", "A\r\n\r\nC\r\n", "", " 3 \r\n", 2},
      {"lines ended by CR alone", " 3 \r\n", "A\rB\rC", "C", " 4 \r\n", 3},
      {"byte 26 ends the quote file", " 3 \r\n", "A\r\nB\r\n\x1A" "C\r\n", "A", " 2 \r\n", 1},
      {"a too long line after the record is never read", " 1 \r\n", "A\r\n" + kTooLongLine + "\r\n", "A",
       " 2 \r\n", 1},
  };
  for (const SelectionCase& c : cases) ExpectSelection(c);
}

TEST(SelectQuotationTest, ReadsEveryFormOfTheCounter) {
  const std::string nine = NumberedRecords(9);
  const SelectionCase cases[] = {
      {"as the program writes it", " 7 \r\n", nine, "R7", " 8 \r\n", 7},
      {"digit alone", "7", nine, "R7", " 8 \r\n", 7},
      {"digit and line end", "7\r\n", nine, "R7", " 8 \r\n", 7},
      {"leading blanks, more after it", "   7  ,3\r\n", nine, "R7", " 8 \r\n", 7},
      {"a line end alone reads as 0", "\r\n", nine, "", " 0 \r\n", 0},
      {"letters read as 0", "abc\r\n", nine, "", " 0 \r\n", 0},
  };
  for (const SelectionCase& c : cases) ExpectSelection(c);
  // The written 0 is exactly the bytes blank, digit, blank, CR, LF.
  ScratchDirectory directory;
  LayOut("-4", kAbc);
  InputRun run;
  ASSERT_EQ(run.Run(), 0);
  EXPECT_EQ(ReadFile(kCounterFileName), std::string({32, 48, 32, 13, 10}));
}

struct BadInputCase {
  const char* name;
  std::string counter;
  std::string quotes;
  int failure;
};

TEST(SelectQuotationTest, FailsOnBadInputsLeavingTheCounterAlone) {
  const BadInputCase cases[] = {
      {"empty counter file", "", kAbc, 62},
      {"counter file of blanks", "    ", kAbc, 62},
      {"counter 40000", "40000\r\n", kAbc, 6},
      {"counter -40000", "-40000\r\n", kAbc, 6},
      {"empty quote file, counter 1", " 1 \r\n", "", 62},
      {"quote file of byte 26 only, counter 3", " 3 \r\n", "\x1A", 62},
      {"32767 on record 3 of 4: the next would be 32768", " 32767 \r\n", QuoteText({"A", "B", "C", "D"}), 6},
      {"32767 on record 2 of 5", " 32767 \r\n", NumberedRecords(5), 6},
      {"too long a line reached on the first round", " 2 \r\n", "A\r\n" + kTooLongLine + "\r\n", 5},
      {"too long a line, counter beyond the end", " 7 \r\n", "A\r\n" + kTooLongLine + "\r\n", 5},
  };
  for (const BadInputCase& c : cases) {
    ScratchDirectory directory;
    LayOut(c.counter, c.quotes);
    InputRun run;
    EXPECT_EQ(run.Run(), c.failure) << c.name;
    ASSERT_EQ(run.Raised().size(), 1u) << c.name;
    EXPECT_EQ(run.Raised()[0].Number(), c.failure) << c.name;
    EXPECT_EQ(std::count(run.Diagnostics().begin(), run.Diagnostics().end(), '\n'), 1) << c.name << ": one failure told";
    EXPECT_EQ(Escaped(ReadFile(kCounterFileName)), Escaped(c.counter)) << c.name;
    // A failed run leaves the display files as they were.
    EXPECT_EQ(ReadFile(kAnsiName), kOldDisplay) << c.name;
    EXPECT_EQ(ReadFile(kPlainName), kOldDisplay) << c.name;
  }
}

TEST(SelectQuotationTest, RefusesTheCounterAfter32767ItselfBeforeRewritingTheFile) {
  ScratchDirectory directory;
  LayOut("32767", QuoteText({"A", "B", "C", "D"}));
  InputRun run;
  EXPECT_EQ(run.Run(), 6);
  ASSERT_EQ(run.Raised().size(), 1u);
  EXPECT_EQ(std::count(run.Diagnostics().begin(), run.Diagnostics().end(), '\n'), 1) << "one failure told";
  // Raised by the selection, not by the reading of the counter.
  EXPECT_EQ(run.Raised()[0].Where().segment, 0x2000);
  EXPECT_EQ(run.state.QuoteRecord, Text("C"));
  EXPECT_EQ(ReadFile(kCounterFileName), "32767");
}

struct PositionCase {
  const char* name;
  std::string counter;
  std::string quotes;
  std::string record;
  std::string following;  // the next line of the quote file, "" when at its end
  std::string stored;     // the counter file after the selection
};

TEST(SelectQuotationTest, LeavesTheQuoteFileAfterTheRecordAndTheCounterStoredAndUnlocked) {
  const PositionCase cases[] = {
      {"counter 2", "2", kAbc, "B", "C", " 3 \r\n"},
      {"counter 3", "3", kAbc, "C", "", " 4 \r\n"},
      {"counter 4", "4", kAbc, "A", "B", " 2 \r\n"},
      {"counter 9", "9", kAbc, "C", "", " 10 \r\n"},
      {"counter 11", "11", kAbc, "B", "C", " 12 \r\n"},
      {"32767 over 3 records", "32767", kAbc, "A", "B", " 2 \r\n"},
      {"32766 over 1 record", "32766", QuoteText({"X"}), "X", "", " 2 \r\n"},
  };
  for (const PositionCase& c : cases) {
    ScratchDirectory directory;
    LayOut(c.counter, c.quotes);
    InputRun run;
    run.state.ConfigName = Text(kConfigName);
    ReadConfiguration(run.state);
    OpenRunFiles(run.state);
    SelectQuotation(run.state);
    EXPECT_EQ(run.state.QuoteRecord, Text(c.record)) << c.name;
    EXPECT_EQ(run.state.CounterFile, 5) << c.name;
    // The next counter is stored and its file closed before anything is
    // drawn, and the lock given up: another run may go on at once.
    EXPECT_FALSE(testing::NumberInUse(run.files, 5)) << c.name;
    EXPECT_EQ(Escaped(ReadFile(kCounterFileName)), Escaped(c.stored)) << c.name;
    EXPECT_EQ(run.state.CounterLock, -1) << c.name;
    const int other = open(kCounterFileName, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << c.name << ": the counter file is still locked";
    close(other);
    if (c.following.empty()) {
      EXPECT_TRUE(run.files.AtEnd(run.state.QuoteFile)) << c.name;
    } else {
      EXPECT_EQ(ReadLineOf(run.files, run.state.QuoteFile), Text(c.following)) << c.name;
    }
    run.files.CloseAll();
    EXPECT_EQ(Escaped(ReadFile(kCounterFileName)), Escaped(c.stored)) << c.name;
  }
}

TEST(SelectQuotationTest, RotatesThroughTheRecordsRunAfterRun) {
  struct RotationCase {
    const char* name;
    std::string counter;  // the counter file before the first run
    std::string quotes;
    std::vector<std::string> shown;     // the record of each run in turn
    std::vector<std::string> counters;  // the counter file after each run
  };
  const RotationCase cases[] = {
      {"three records from 1", "1", kAbc, {"A", "B", "C", "A", "B", "C"},
       {" 2 \r\n", " 3 \r\n", " 4 \r\n", " 2 \r\n", " 3 \r\n", " 4 \r\n"}},
      {"the largest file goes through 32767 back to 2", "32765", NumberedRecords(32766),
       {"R32765", "R32766", "R1", "R2"}, {" 32766 \r\n", " 32767 \r\n", " 2 \r\n", " 3 \r\n"}},
  };
  for (const RotationCase& c : cases) {
    ScratchDirectory directory;
    LayOut(c.counter, c.quotes);
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      InputRun run;
      ASSERT_EQ(run.Run(), 0) << c.name << ", run " << i + 1;
      EXPECT_EQ(run.state.QuoteRecord, Text(c.shown[i])) << c.name << ", run " << i + 1;
      EXPECT_EQ(ReadFile(kCounterFileName), c.counters[i]) << c.name << ", run " << i + 1;
    }
  }
}

TEST(SelectQuotationTest, AFailureAfterTheSelectionStillStoresTheNextCounter) {
  ScratchDirectory directory;
  LayOut(" 2 \r\n", kAbc);
  InputRun run;
  run.state.ConfigName = Text(kConfigName);
  ReadConfiguration(run.state);
  OpenRunFiles(run.state);
  SelectQuotation(run.state);
  EXPECT_EQ(run.FailLater(RunTimeError(5, {0x3000, 0x0001})), 5);
  EXPECT_EQ(ReadFile(kCounterFileName), " 3 \r\n");
}

// A file-size limit that the next number would pass: the run writes
// nothing of it, fails with 61 naming the counter file, and the next run
// finds the old number. Where the number fits, it is written whole (and
// the display files then fail, as they do not fit). The whole program, on
// real files; the standard error goes with the standard output into the
// test's pipe, which no size limit cuts.
TEST(CounterFileTest, AFileSizeLimitLeavesTheOldNumberOrTheNewOneWhole) {
  struct LimitCase {
    const char* name;
    std::string counter;
    int limit;
    std::string left;
  };
  const LimitCase kCases[] = {
      {"9 under a limit of 2 bytes", "9\n", 2, "9\n"},
      {"99 under a limit of 3 bytes", "99\n", 3, "99\n"},
      {"9 under a limit of 1 byte", "9\n", 1, "9\n"},
      {"9 under a limit the number fits", "9\n", 6, " 10 \r\n"},
  };
  for (const LimitCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    LayOut(c.counter, kAbc);
    const RunResult result =
        RunCommandLine({"sh", "-c", "exec prlimit --fsize=" + std::to_string(c.limit) + " \"$0\" " + kConfigName + " 2>&1",
                        DICTUMIX_BINARY});
    EXPECT_EQ(result.exitStatus, 61) << Escaped(result.output);
    EXPECT_EQ(Escaped(ReadFile(kCounterFileName)), Escaped(c.left));
    if (c.left == c.counter) {
      EXPECT_NE(result.output.find("dictumix: quote1.num: File too large (writing the counter file"), std::string::npos)
          << Escaped(result.output);
    }
    EXPECT_EQ(ReadFile(kAnsiName), kOldDisplay);
    EXPECT_EQ(ReadFile(kPlainName), kOldDisplay);
  }
}

// The counter file replaced after the run opened it, before its lock: the
// number is read from the file the lock is on, the one now named, and the
// next number stored there.
TEST(CounterFileTest, ACounterReplacedBeforeTheLockIsReadFromTheFileLocked) {
  ScratchDirectory directory;
  LayOut(" 1 \r\n", kAbc);
  InputRun run;
  run.state.ConfigName = Text(kConfigName);
  ReadConfiguration(run.state);
  OpenRunFiles(run.state);
  WriteFile("new.num", " 3 \r\n");
  ASSERT_EQ(rename("new.num", kCounterFileName), 0);
  SelectQuotation(run.state);
  EXPECT_EQ(run.state.QuoteRecord, Text("C"));
  EXPECT_EQ(ReadFile(kCounterFileName), " 4 \r\n");
}

}  // namespace
}  // namespace dictumix::testing
