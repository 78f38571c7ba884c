// A regular quote file has an end, so its lines are read by the line rules
// however many NUL bytes they hold: the NUL bytes are dropped and the run
// shows what is left, exactly as for the file without them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

const char kConfig[] = "Left\r\nRight\r\nrun.ans\r\nrun.asc\r\nquotes.txt\r\nBefore\r\nAfter\r\nSub\r\n";

// What a run over the quote file `quotes` with the counter `counter` left.
struct RunLeft {
  RunResult result;
  std::string ansi;
  std::string plain;
  std::string counter;
};

RunLeft RunOver(const std::string& quotes, const std::string& counter) {
  ScratchDirectory directory;
  WriteFile("run.cfg", kConfig);
  WriteFile("quotes.txt", quotes);
  WriteFile("quote1.num", counter);
  RunLeft left;
  left.result = RunDictumix({"run.cfg"});
  left.ansi = ReadFile("run.ans");
  left.plain = ReadFile("run.asc");
  left.counter = ReadFile("quote1.num");
  return left;
}

TEST(NulBytesTest, ARegularQuoteFileShowsItsLineWhateverNulBytesItHolds) {
  const std::string nuls(2000000, '\0');
  const std::string record = "Hold fast to dreams\xFE\xFE\xFE\xFE\xFE\xFE" "A. Writer";
  struct NulCase {
    const char* name;
    std::string quotes;     // the quote file with its NUL bytes
    std::string withoutThem;
    const char* counter;
  };
  const NulCase kCases[] = {
      {"2,000,000 NUL bytes before the line", nuls + record + "\r\n", record + "\r\n", " 1 \r\n"},
      {"NUL bytes inside both records, the second shown",
       "First" + nuls + "\r\n" + record.substr(0, 4) + nuls + record.substr(4) + nuls + "\r\n",
       "First\r\n" + record + "\r\n", " 2 \r\n"},
  };
  for (const NulCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunLeft expected = RunOver(c.withoutThem, c.counter);
    ASSERT_EQ(expected.result.exitStatus, 0) << Escaped(expected.result.output);
    ASSERT_NE(expected.plain.find("Hold fast to dreams"), std::string::npos) << Escaped(expected.plain);
    const RunLeft run = RunOver(c.quotes, c.counter);
    EXPECT_EQ(run.result.exitStatus, 0) << Escaped(run.result.errors);
    EXPECT_EQ(Escaped(run.result.output), Escaped(expected.result.output));
    EXPECT_EQ(run.result.errors, expected.result.errors);
    EXPECT_EQ(Escaped(run.ansi), Escaped(expected.ansi));
    EXPECT_EQ(Escaped(run.plain), Escaped(expected.plain));
    EXPECT_EQ(run.counter, expected.counter);
  }
}

}  // namespace
}  // namespace dictumix::testing
