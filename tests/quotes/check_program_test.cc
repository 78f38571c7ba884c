// Whole runs of the built dictumix-quotes check over set-ups in a fresh
// directory: a table of broken ones, each with the line it must report, and
// a sound one that it must leave exactly as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "runtime/base/failure_messages.h"
#include "runtime/errors/run_time_error.h"
#include "tests/quotes/quotes_run.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::ReadFile;
using dictumix::testing::ScratchDirectory;
using dictumix::testing::WriteFile;
using dictumix::testing::AgeFiles;
using testing::RunQuotes;
using testing::RunQuotesUnprivileged;
using dictumix::testing::Snapshot;

// Runs and check get this name as a relative path, so it resolves in the current directory, where
// the set-up is written. The expected report lines spell it out as "check.cfg", so a change here
// needs the same change in them.
constexpr char kConfigName[] = "check.cfg";

// The last line gets its CR LF too, and an empty string becomes an empty line rather than nothing:
// {"a", ""} gives "a\r\n\r\n".
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// The position gives a line its meaning: 1 and 2 are the header, 3 the ANSI file, 4 the plain
// file, 5 the quote file and 8 the subtitle. The expected report lines cite these numbers, so an
// inserted line would shift them all.
const std::vector<std::string> kConfigLines = {"Thought for the day", "Main board", "bulletin.ans", "bulletin.asc",
                                               "quotes.txt", "", "Press a key", "A quotation", "", ""};

// Writes the whole file anew; nothing of an earlier configuration stays.
void WriteConfig(std::vector<std::string> lines) { WriteFile(kConfigName, CrLfLines(lines)); }

// Replaces line `k` (from 1) of the configuration.
void SetConfigLine(int k, const std::string& text) {
  // Starts from the sound lines and not from the file on disk, so two calls in one case do not add
  // up: the second undoes the first. A case that changes two lines edits its own copy and calls
  // WriteConfig.
  std::vector<std::string> lines = kConfigLines;
  lines[static_cast<std::size_t>(k - 1)] = text;
  WriteConfig(lines);
}

// A sound set-up: four records, the counter at 2, old display files.
void WriteSoundSetUp() {
  // The cases rely on these exact names and contents, since they replace, move or unlink single
  // files of this set-up afterwards. It must therefore be written before a case's own change.
  WriteConfig(kConfigLines);
  // Byte FE parts the fields of a record, and the attribution is field 7. "First line", one FE,
  // "Second line" and five more FE make six separators, so "Someone" is field 7. The literals are
  // split after \xFE where the next letter is a hex digit, as in "Delphi" and "Anonymous"; joined,
  // the escape would swallow that letter.
  WriteFile("quotes.txt",
            "Know thyself.\xFE\xFE\xFE\xFE\xFE\xFE" "Delphi\r\n"
            "First line\xFESecond line\xFE\xFE\xFE\xFE\xFESomeone\r\n"
            "Caf\x82 \xC9\xCD\xBB\xFE\xFE\xFE\xFE\xFE\xFE\r\n"
            "\xFE\xFE\xFE\xFE\xFE\xFE" "Anonymous\r\n");
  // Counter 2 over four records selects record 2, hence the line "next run shows record 2 of 4"
  // that the sound cases expect.
  WriteFile("quote1.num", " 2 \r\n");
  // The display files exist with old contents, so that a check which wrote to them would show in
  // the comparison of snapshots.
  WriteFile("bulletin.ans", "old ANSI file\r\n");
  WriteFile("bulletin.asc", "old plain file\r\n");
}

// `n` must not be negative: the cast would turn -1 into the largest size and the string could not
// be built.
std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// The user who plants files for the shared-directory cases.
constexpr uid_t kOtherUser = 65534;

// Gives `name` (not followed) to the user who plants files; a case that
// plants one skips unless the tests run as root, who alone may.
void GiveToTheOtherUser(const char* name) {
  // GTEST_SKIP returns from this function alone. The caller goes on, so the tests ask IsSkipped()
  // after the case's change, and a change that has more to do after this call must ask for itself
  // where that matters.
  if (!dictumix::testing::RunAsRoot()) GTEST_SKIP() << dictumix::testing::kNeedsRoot;
  // lchown changes the owner of a symbolic link itself, where chown would change its target and
  // leave the link with the run's own user. The reports give this owner the name "nobody".
  ASSERT_EQ(lchown(name, kOtherUser, kOtherUser), 0) << name << ": " << std::strerror(errno);
}

// A directory others may write to, with the mode `mode`.
void MakeSharedDirectory(const char* name, mode_t mode) {
  // The mode given to mkdir is cut by the umask, so chmod sets the wanted one afterwards: under a
  // umask of 022 a plain mkdir with 0777 would give 0755, which is not shared at all.
  mkdir(name, 0755);
  chmod(name, mode);
}

// A symbolic link `name` to `target` that another user put there.
void PlantLink(const char* target, const char* name) {
  // The system reads a relative target from the directory of the link, not from the current one:
  // "../target.asc" in "shared/bulletin.asc" means target.asc beside "shared".
  symlink(target, name);
  GiveToTheOtherUser(name);
}

// The directory `real` and a link "shared/bbs" to it that another user put
// in the directory "shared" of mode `mode`.
void PlantDirectoryLink(mode_t mode) {
  // The callers pass 01777, 0777 and 0770, so the rule is tried with the sticky bit, without it,
  // and with write permission for the group but not for the rest.
  MakeSharedDirectory("shared", mode);
  // The target must exist: with a dangling link the run could fail for a missing path, and the
  // case would no longer show that the link itself is refused.
  mkdir("real", 0755);
  PlantLink("../real", "shared/bbs");
}

// One row feeds both tests of CheckBrokenTest: one compares check with a real run, the other looks
// for the expected line. Other lines may stand in the report beside it. The name becomes part of
// the test's name, so it must be unique and hold just letters, digits or underscores.
struct BrokenCase {
  const char* name;
  // Runs with the scratch directory as the current one and may skip the test; it returns nothing,
  // so a test learns of a skip through IsSkipped().
  std::function<void()> breakIt;  // run after the sound set-up is written
  std::string expectedLine;       // a whole line of the report
  bool runCompletes = false;      // a run goes on, with a warning or without: check exits with 0
};

// For a case whose run shows the bulletin (with a warning or not) and ends
// with 0.
constexpr bool kRunCompletes = true;

// Carries no state of its own. Each test body builds its own scratch directory and applies the
// row's change again, so the two tests of a row cannot disturb one another.
class CheckBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

// The failures check foretells in `report`: the message of each "fails
// with \"MESSAGE\"".
std::vector<std::string> ForetoldFailures(const std::string& report) {
  // Messages are kept in the order of the report and duplicates stay, since two files may well
  // fail for the same reason.
  std::vector<std::string> messages;
  const std::string lead = "fails with \"";
  // The lead leaves out who fails, so it matches "every run fails with" as well as "the run
  // showing it fails with" and "the next run fails with". The search goes on one byte after the
  // last match, which cannot match there again.
  for (std::size_t at = report.find(lead); at != std::string::npos; at = report.find(lead, at + 1)) {
    const std::size_t start = at + lead.size();
    // The message ends at the next quote: `fails with "Overflow"` yields Overflow. Without a
    // closing quote the count becomes huge and substr takes the rest of the report.
    messages.push_back(report.substr(start, report.find('"', start) - start));
  }
  return messages;
}

// A warning a run gives on its standard error, "dictumix: FILE[:LINE]:
// warning: MESSAGE".
struct RunWarning {
  // The file's name as the run writes it, with the line number cut off; ReportsTheWarning compares
  // it with the start of check's lines.
  std::string file;
  std::string line;  // empty when the run names no line
  // The text after ": warning: " up to the end of the line; check must repeat it word for word,
  // but may add advice behind it.
  std::string message;
};

// Walks the run's standard error line by line and keeps the warnings. With "dictumix: check.cfg:7:
// warning: M" the result is file "check.cfg", line "7" and message "M".
std::vector<RunWarning> RunWarnings(const std::string& errors) {
  std::vector<RunWarning> warnings;
  const std::string lead = "dictumix: ";
  const std::string mark = ": warning: ";
  std::size_t start = 0;
  while (start < errors.size()) {
    std::size_t end = errors.find('\n', start);
    // A last line without a line end still counts; `start` then passes the end of the text and the
    // loop stops.
    if (end == std::string::npos) end = errors.size();
    const std::string line = errors.substr(start, end - start);
    start = end + 1;
    const std::size_t at = line.find(mark);
    // A failing run also writes its failure to the standard error. Such a line lacks the warning
    // mark and is passed over; AgreesWithARealRun compares failures by exit status instead.
    if (!line.starts_with(lead) || at == std::string::npos) continue;
    // In "dictumix: check.cfg:7: warning: M" the lead is 10 bytes long and the mark stands at 21,
    // so the 11 bytes between them, "check.cfg:7", are taken; the line number is split off below.
    RunWarning warning{.file = line.substr(lead.size(), at - lead.size()), .line = "",
                       .message = line.substr(at + mark.size())};
    // Looks for the last colon, and takes it as the start of a line number if nothing but digits
    // follows. A name such as "a:b" therefore stays whole and the warning has no line.
    const std::size_t colon = warning.file.rfind(':');
    if (colon != std::string::npos &&
        warning.file.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
      // The number has to be copied before the resize below cuts it off the name.
      warning.line = warning.file.substr(colon + 1);
      warning.file.resize(colon);
    }
    warnings.push_back(std::move(warning));
  }
  return warnings;
}

// True when `report` holds a warning at `warning`'s file and line (any
// line where the run names none) that says what the run says, in its
// words; check may go on after them.
bool ReportsTheWarning(const std::string& report, const RunWarning& warning) {
  // Goes through check's report line by line and stops at the first line that fits; it does not
  // matter how often or in what order the warnings come.
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    start = end + 1;
    // The colon belongs to the comparison: without it a warning for "check.cfg" would also match a
    // line about a file such as "check.cfg.cp437".
    if (!line.starts_with(warning.file + ":")) continue;
    const std::string rest = line.substr(warning.file.size() + 1);
    // The position of the first byte after the line number. In "7: warning: ..." it is 1.
    const std::size_t digits = rest.find_first_not_of("0123456789");
    // 0 means that no line number follows the name, as in "quote1.num: next run shows record 2 of
    // 4", whose rest begins with a blank. npos means that nothing follows the number. Neither line
    // can be a warning.
    if (digits == 0 || digits == std::string::npos) continue;
    if (!warning.line.empty() && rest.substr(0, digits) != warning.line) continue;
    // A comparison of the beginning is enough, because check adds to the run's words, for example
    // the command that mends the file.
    if (rest.substr(digits).starts_with(": warning: " + warning.message)) return true;
  }
  return false;
}

// check and a real run agree on every broken set-up: check exits with 1
// exactly when the run fails, and then foretells the run's failure; where
// the run completes, check foretells none; and every warning the run gives
// is check's too, at its file and line, in the run's words.
TEST_P(CheckBrokenTest, AgreesWithARealRun) {
  ScratchDirectory directory;
  WriteSoundSetUp();
  GetParam().breakIt();
  // A skip inside the case's change ends just that function or lambda. Without this return the
  // programs would run on a set-up that was half made.
  if (IsSkipped()) return;
  // check has to come first: a completed run stores the next counter, 3 in place of 2, and
  // rewrites the display files, so a check after it would judge another set-up.
  const auto check = RunQuotes({"check", kConfigName});
  const auto run = dictumix::testing::RunDictumix({kConfigName});
  const std::vector<std::string> foretold = ForetoldFailures(check.output);
  // Tests the row itself: its runCompletes must tell what the real program does, because the other
  // test derives check's exit status from it alone.
  EXPECT_EQ(run.exitStatus == 0, GetParam().runCompletes) << run.errors;
  // The run ends with the number of its failure, while check answers 0 or 1. A counter of 40000
  // makes the run end with 6 and check with 1.
  EXPECT_EQ(check.exitStatus, run.exitStatus == 0 ? 0 : 1)
      << "the run ends with " << run.exitStatus << " (" << run.errors << "), check says:\n" << check.output;
  if (run.exitStatus == 0) {
    EXPECT_TRUE(foretold.empty()) << "the run completes, but check says:\n" << check.output;
  } else {
    // The exit status is the failure number, so it gives the text to look for: an empty counter
    // file ends the run with 62, which check must have foretold as "Input past end of file".
    const std::string message = FailureMessage(run.exitStatus);
    // One match is enough. check may report several problems of a set-up, while the run stops at
    // the first failure it meets.
    EXPECT_NE(std::find(foretold.begin(), foretold.end(), message), foretold.end())
        << "the run fails with \"" << message << "\" (" << run.errors << "), check says:\n" << check.output;
  }
  // The agreement goes one way: each warning of the run must be in check's report, but check may
  // give warnings that the run does not.
  for (const RunWarning& warning : RunWarnings(run.errors)) {
    EXPECT_TRUE(ReportsTheWarning(check.output, warning))
        << "the run warns: " << warning.file << ":" << warning.line << ": " << warning.message << "\ncheck says:\n"
        << check.output;
  }
}

// check reports the problem at its line and changes nothing: no file of
// the directory written, made or removed, and none made in a directory
// that a planted link leads to (its modification time would change).
TEST_P(CheckBrokenTest, ReportsTheProblemWhereItIs) {
  ScratchDirectory directory;
  WriteSoundSetUp();
  GetParam().breakIt();
  if (IsSkipped()) return;
  // Taken after the case's change and before check, so the comparison at the end covers what check
  // did and not what the case did.
  const auto before = Snapshot();
  const auto run = RunQuotes({"check", kConfigName});
  EXPECT_EQ(run.exitStatus, GetParam().runCompletes ? 0 : 1) << run.output;
  // The line ends on both sides force a match of a whole line; the one put before the output lets
  // the first line of the report match as well. A longer line that merely contains the expected
  // text does not count.
  EXPECT_NE(("\n" + run.output).find("\n" + GetParam().expectedLine + "\n"), std::string::npos)
      << "report:\n" << run.output << "expected the line:\n" << GetParam().expectedLine;
  // Problems belong to check's standard output; its standard error stays empty even where it exits
  // with 1.
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(Snapshot() == before);
}

// The letter is two bytes in UTF-8, C3 A9, and code page 437 reads each byte as a character of its
// own. The second half of the sample is how these two characters look, written in UTF-8 as the
// report is.
const char kUtf8Sample[] = "\"\xC3\xA9\" shows as \"\xE2\x94\x9C\xE2\x8C\x90\"";
// A configuration is converted in place and stays a configuration.
const char kConfigConversion[] =
    "; convert the file to code page 437: iconv -f UTF-8 -t CP437//TRANSLIT check.cfg > check.cfg.cp437 && mv "
    "check.cfg.cp437 check.cfg";

// Every row makes two tests, one for each TEST_P above, named after the row by the lambda at the
// end. A row without kRunCompletes expects the run to fail and check to exit with 1, even where
// its expected line is a warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBrokenTest,
    ::testing::Values(
        BrokenCase{"ConfigMissing", [] { unlink(kConfigName); },
                   "check.cfg:1: cannot open the configuration file: every run fails with \"File not found\""},
        BrokenCase{"ConfigWithLfLineEnds",
                   [] {
                     std::string text;
                     for (const std::string& line : kConfigLines) text += line + "\n";
                     WriteFile(kConfigName, text);
                   },
"check.cfg:1: warning: the line holds a bare LF (an LF without CR, which does not end a line): is the "
                   "file's line end CR LF? A run reads line 1 and the lines after it up to the next CR as one line; make "
                   "every line end CR LF: sed -i 's/\\r*$/\\r/' check.cfg"},
        BrokenCase{"ConfigLfOnALaterLine",
                   [] { WriteFile(kConfigName, "Thought\r\nMain\nboard\r\nbulletin.ans\r\n"); },
"check.cfg:2: warning: the line holds a bare LF (an LF without CR, which does not end a line): is the "
                   "file's line end CR LF? A run reads line 2 and the lines after it up to the next CR as one line; make "
                   "every line end CR LF: sed -i 's/\\r*$/\\r/' check.cfg"},
        BrokenCase{"ConfigLineHoldingALoneLf", [] { SetConfigLine(7, "Press\na key"); }, "check.cfg:7: warning: the line holds a bare LF (an LF without CR, which does not end a line): is the "
                   "file's line end CR LF? A run reads line 7 and the lines after it up to the next CR as one line; make "
                   "every line end CR LF: sed -i 's/\\r*$/\\r/' check.cfg",
                   kRunCompletes},
        BrokenCase{"ConfigShort", [] { WriteFile(kConfigName, "Thought\r\nMain\r\n"); },
                   "check.cfg:2: no ANSI file name, the file ends before line 3 as a run reads it: every run fails "
                   "with \"Bad file name or number\""},
        BrokenCase{"ConfigByteOrderMark", [] { SetConfigLine(1, "\xEF\xBB\xBFThought"); },
                   "check.cfg:1: warning: starts with a UTF-8 byte order mark: a run shows it as "
                   "\"\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90\"; save the file without it: iconv -f UTF-8 -t "
                   "CP437//TRANSLIT check.cfg > check.cfg.cp437 && mv check.cfg.cp437 check.cfg",
                   kRunCompletes},
        BrokenCase{"HeaderInUtf8", [] { SetConfigLine(1, "Caf\xC3\xA9"); },
                   std::string("check.cfg:1: warning: line 1 holds UTF-8 text: ") + kUtf8Sample + kConfigConversion,
                   kRunCompletes},
        BrokenCase{"SubtitleInUtf8", [] { SetConfigLine(8, "Caf\xC3\xA9"); },
                   std::string("check.cfg:8: warning: line 8 holds UTF-8 text: ") + kUtf8Sample + kConfigConversion,
                   kRunCompletes},
        BrokenCase{"HeaderTooWide",
                   [] {
                     // 40 and 36 make 76, one more than fits. HeaderOfExactly75 below holds the
                     // other side of the limit with 40 and 35.
                     std::vector<std::string> lines = kConfigLines;
                     lines[0] = Repeat('L', 40);
                     lines[1] = Repeat('R', 36);
                     WriteConfig(lines);
                   },
                   "check.cfg:1: header too wide: lines 1 and 2 hold 76 characters together, at most 75 fit: every "
                   "run fails with \"Illegal function call\""},
        BrokenCase{"SubtitleTooLong", [] { SetConfigLine(8, Repeat('s', 77)); },
                   "check.cfg:8: warning: the subtitle is 77 characters wide; at most 76 fit, the rest covers the "
                   "frame's right border or is cut",
                   kRunCompletes},
        BrokenCase{"AnsiNameEmpty", [] { SetConfigLine(3, ""); },
                   "check.cfg:3: no ANSI file name, line 3 is empty: every run fails with \"Bad file name or "
                   "number\""},
        BrokenCase{"PlainNameTrailingBlank", [] { SetConfigLine(4, "bulletin.asc "); },
                   "check.cfg:4: warning: the plain file's name \"bulletin.asc \" ends in a blank, which is part of "
                   "the name",
                   kRunCompletes},
        BrokenCase{"AnsiNameLeadingBlank", [] { SetConfigLine(3, " bulletin.ans"); },
                   "check.cfg:3: warning: the ANSI file's name \" bulletin.ans\" begins with a blank, which is part "
                   "of the name",
                   kRunCompletes},
        BrokenCase{"AnsiNameRefused", [] { SetConfigLine(3, "bull;etin.ans"); },
                   "check.cfg:3: the ANSI file name \"bull;etin.ans\" is not a valid file name: every run fails "
                   "with \"Bad file name\""},
        BrokenCase{"QuoteNameColon", [] { SetConfigLine(5, "ab:c"); },
                   "check.cfg:5: the quote file name \"ab:c\" is not a valid file name: every run fails with \"Bad "
                   "file name\""},
        BrokenCase{"AnsiDirectoryMissing", [] { SetConfigLine(3, "nodir/bulletin.ans"); },
                   "check.cfg:3: the ANSI file \"nodir/bulletin.ans\" cannot be written: every run fails with "
                   "\"Path not found\""},
        BrokenCase{"PlainIsADirectory",
                   [] {
                     // The name exists and is a directory, so opening it for writing fails with an
                     // access error and not with a missing path.
                     mkdir("out.d", 0755);
                     SetConfigLine(4, "out.d");
                   },
                   "check.cfg:4: the plain file \"out.d\" cannot be written: every run fails with \"Path/File access "
                   "error\""},
        BrokenCase{"QuoteMissing", [] { unlink("quotes.txt"); },
                   "check.cfg:5: cannot open the quote file \"quotes.txt\": every run fails with \"File not found\""},
        BrokenCase{"QuoteDirectoryMissing", [] { SetConfigLine(5, "nodir/quotes.txt"); },
                   "check.cfg:5: cannot open the quote file \"nodir/quotes.txt\": every run fails with \"Path not "
                   "found\""},
        BrokenCase{"CounterMissing", [] { unlink("quote1.num"); },
                   "quote1.num:1: cannot open the counter file: every run fails with \"File not found\""},
        BrokenCase{"AnsiIsTheConfiguration", [] { SetConfigLine(3, kConfigName); },
                   "check.cfg:3: the ANSI file is the configuration file: every run fails with \"File already "
                   "open\""},
        BrokenCase{"PlainIsTheAnsiFileByAnotherName", [] { SetConfigLine(4, "./bulletin.ans"); },
                   "check.cfg:4: the plain file is the ANSI file of line 3: every run fails with \"File already "
                   "open\""},
        BrokenCase{"PlainIsTheMissingAnsiFile",
                   [] {
                     // Neither name exists yet, so there is no file on disk to compare. check must
                     // see from the names alone that "new.ans" and "./new.ans" would become one
                     // file.
                     std::vector<std::string> lines = kConfigLines;
                     lines[2] = "new.ans";
                     lines[3] = "./new.ans";
                     WriteConfig(lines);
                   },
                   "check.cfg:4: the plain file is the ANSI file of line 3: every run fails with \"File already "
                   "open\""},
        BrokenCase{"AnsiIsTheCounter", [] { SetConfigLine(3, "quote1.num"); },
                   "check.cfg:3: the ANSI file is the counter file quote1.num: every run fails with \"File already "
                   "open\", and the counter is kept"},
        BrokenCase{"QuoteIsTheCounter", [] { SetConfigLine(5, "quote1.num"); },
                   "check.cfg:5: the quote file is the counter file quote1.num: every run fails with \"File "
                   "already open\", and the counter is kept"},
        BrokenCase{"QuoteIsThePlainFile",
                   [] {
                     WriteFile("bulletin.asc", "A record\r\n");
                     SetConfigLine(5, "bulletin.asc");
                   },
                   "check.cfg:5: the quote file is the plain file of line 4: every run fails with \"File already "
                   "open\" before anything is written, and the quotations are kept"},
        BrokenCase{"AnsiIsTheQuoteFileByALink",
                   [] {
                     symlink("quotes.txt", "link.ans");
                     SetConfigLine(3, "link.ans");
                   },
                   "check.cfg:5: the quote file is the ANSI file of line 3: every run fails with \"File already "
                   "open\" before anything is written, and the quotations are kept"},
        BrokenCase{"AnsiIsAFifoNobodyReads",
                   [] {
                     // mkfifo does not replace an existing file, so the old display file has to go
                     // first. Nothing opens the FIFO for reading, so the real run meets the
                     // timeout that the line foretells.
                     unlink("bulletin.ans");
                     mkfifo("bulletin.ans", 0644);
                   },
                   "check.cfg:3: the ANSI file \"bulletin.ans\" is a FIFO: a run writes the bulletin to the program "
                   "reading it, and when nobody has it open for reading within half a second every run fails with "
                   "\"Device timeout\""},
        BrokenCase{"PlainIsALinkPlantedInASharedDirectory",
                   [] {
                     // The link's target does not exist. A check that tried the name by opening it
                     // for writing could create target.asc through the link, and the comparison of
                     // snapshots would show it.
                     MakeSharedDirectory("shared", 01777);
                     PlantLink("../target.asc", "shared/bulletin.asc");
                     SetConfigLine(4, "shared/bulletin.asc");
                   },
                   "check.cfg:4: the plain file \"shared/bulletin.asc\" is a symbolic link of another user (nobody) "
                   "in a directory others may write to, which a run does not follow: every run fails with "
                   "\"Path/File access error\"; if it is meant to be there, give it to the directory's owner: chown "
                   "-h root shared/bulletin.asc"},
        BrokenCase{"AnsiWayHasADirectoryLinkPlantedInAStickyDirectory",
                   [] {
                     PlantDirectoryLink(01777);
                     SetConfigLine(3, "shared/bbs/b.ans");
                   },
                   "check.cfg:3: the ANSI file \"shared/bbs/b.ans\": \"shared/bbs\" on the way to it is a symbolic "
                   "link of another user (nobody) in a directory others may write to, which a run does not follow: "
                   "every run fails with \"Path/File access error\"; if it is meant to be there, give it to the "
                   "directory's owner: chown -h root shared/bbs"},
        BrokenCase{"QuoteWayHasADirectoryLinkPlantedInAWorldWritableDirectory",
                   [] {
                     // No sticky bit this time: a directory that all may write to counts as shared
                     // with the bit or without it.
                     PlantDirectoryLink(0777);
                     // A copy of the sound quote file waits behind the link, so the name would
                     // open if the link were followed; the refusal is the sole reason for the
                     // failure.
                     WriteFile("real/quotes.txt", ReadFile("quotes.txt"));
                     SetConfigLine(5, "shared/bbs/quotes.txt");
                   },
                   "check.cfg:5: the quote file \"shared/bbs/quotes.txt\": \"shared/bbs\" on the way to it is a "
                   "symbolic link of another user (nobody) in a directory others may write to, which a run does not "
                   "follow: every run fails with \"Path/File access error\"; if it is meant to be there, give it to "
                   "the directory's owner: chown -h root shared/bbs"},
        BrokenCase{"PlainWayHasADirectoryLinkPlantedInAGroupWritableDirectory",
                   [] {
                     // Write permission for the group is enough to make the directory one that
                     // others may write to; the remaining users have no rights here.
                     PlantDirectoryLink(0770);
                     SetConfigLine(4, "shared/bbs/b.asc");
                   },
                   "check.cfg:4: the plain file \"shared/bbs/b.asc\": \"shared/bbs\" on the way to it is a symbolic "
                   "link of another user (nobody) in a directory others may write to, which a run does not follow: "
                   "every run fails with \"Path/File access error\"; if it is meant to be there, give it to the "
                   "directory's owner: chown -h root shared/bbs"},
        BrokenCase{"PlainLeadsToALinkPlantedInASharedDirectory",
                   [] {
                     // Two links in a row: mine.asc belongs to the run's own user and is followed,
                     // and the link it leads to is another user's and is refused. The advice must
                     // therefore name shared/theirs.asc and not the name in the configuration.
                     MakeSharedDirectory("shared", 01777);
                     PlantLink("../target.asc", "shared/theirs.asc");
                     symlink("shared/theirs.asc", "mine.asc");
                     SetConfigLine(4, "mine.asc");
                   },
                   "check.cfg:4: the plain file \"mine.asc\" leads to \"shared/theirs.asc\", a symbolic link of "
                   "another user (nobody) in a directory others may write to, which a run does not follow: every "
                   "run fails with \"Path/File access error\"; if it is meant to be there, give it to the "
                   "directory's owner: chown -h root shared/theirs.asc"},
        BrokenCase{"AnsiIsAFifoPlantedInASharedDirectory",
                   [] {
                     MakeSharedDirectory("shared", 01777);
                     // Compare AnsiIsAFifoNobodyReads: the owner and the shared directory make the
                     // run refuse this FIFO before opening it, so the failure is an access error
                     // and not a timeout.
                     mkfifo("shared/b.ans", 0666);
                     GiveToTheOtherUser("shared/b.ans");
                     SetConfigLine(3, "shared/b.ans");
                   },
                   "check.cfg:3: the ANSI file \"shared/b.ans\" is a FIFO of another user (nobody) in a directory "
                   "others may write to, which a run does not open: every run fails with \"Path/File access "
                   "error\"; if it is meant to be there, give it to the directory's owner: chown root shared/b.ans"},
        BrokenCase{"PlainIsAHardLinkOfAnotherUsersFileInASharedDirectory",
                   [] {
                     MakeSharedDirectory("shared", 01777);
                     // The file's first name lies in a directory closed to others; the hard link
                     // made below is a second name for the same file, with the same owner, in the
                     // shared directory.
                     mkdir("private", 0700);
                     WriteFile("private/bulletin.asc", "not for the bulletin\r\n");
                     GiveToTheOtherUser("private/bulletin.asc");
                     // Without root the helper has skipped the test but returned just from itself,
                     // so this lambda must stop on its own before it makes the link.
                     if (::testing::Test::IsSkipped()) return;
                     // A file system or a system setting may forbid the hard link. That says
                     // nothing about check, so the case is skipped and not failed.
                     if (link("private/bulletin.asc", "shared/bulletin.asc") != 0) {
                       GTEST_SKIP() << "the system refuses the hard link: " << std::strerror(errno);
                     }
                     SetConfigLine(4, "shared/bulletin.asc");
                   },
                   "check.cfg:4: the plain file \"shared/bulletin.asc\" is a file with other hard links, owned by "
                   "nobody, in a directory others may write to, which a run does not open (another user may have "
                   "linked it there): every run fails with \"Path/File access error\"; if it is meant to be there, "
                   "make it a file of its own: cp shared/bulletin.asc shared/bulletin.asc.new && mv "
                   "shared/bulletin.asc.new shared/bulletin.asc"},
        BrokenCase{"QuoteIsADeviceOfAnotherUserInASharedDirectory",
                   [] {
                     MakeSharedDirectory("shared", 01777);
                     // mknod needs the privilege before GiveToTheOtherUser gets to ask for it, so
                     // the question comes first here.
                     if (!dictumix::testing::RunAsRoot()) GTEST_SKIP() << dictumix::testing::kNeedsRoot;
                     // Even root may be denied device nodes, for instance inside a container; the
                     // case is then skipped.
                     if (mknod("shared/quotes", S_IFCHR | 0666, makedev(1, 3)) != 0) {
                       GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
                     }
                     GiveToTheOtherUser("shared/quotes");
                     SetConfigLine(5, "shared/quotes");
                   },
                   "check.cfg:5: the quote file \"shared/quotes\" is a device of another user (nobody) in a "
                   "directory others may write to, which a run does not open: every run fails with \"Path/File "
                   "access error\"; if it is meant to be there, give it to the directory's owner: chown root "
                   "shared/quotes"},
        BrokenCase{"ConfigIsALinkPlantedInASharedDirectory",
                   [] {
                     // The configuration lies in the scratch directory itself, so that directory
                     // becomes the shared one.
                     chmod(".", 01777);
                     // The sound configuration stays reachable behind the link, so the run would
                     // succeed if it followed the link.
                     rename(kConfigName, "real.cfg");
                     PlantLink("real.cfg", kConfigName);
                   },
                   "check.cfg:1: the configuration file \"check.cfg\" is a symbolic link of another user (nobody) "
                   "in a directory others may write to, which a run does not follow: every run fails with "
                   "\"Path/File access error\"; if it is meant to be there, give it to the directory's owner: chown "
                   "-h root check.cfg"},
        BrokenCase{"ConfigOfAnotherUserInAGroupWritableDirectory",
                   [] {
                     // No link is involved: the configuration is a regular file, still readable,
                     // but of another user in a directory the group may write to. For a file the
                     // run reads, that owner is enough to refuse it.
                     chmod(".", 02775);
                     GiveToTheOtherUser(kConfigName);
                   },
                   "check.cfg:1: the configuration file \"check.cfg\" is a file of another user (nobody) in a "
                   "directory others may write to, which a run does not read (another user may have put it "
                   "there): every run fails with \"Path/File access error\"; if it is meant to be there, give it "
                   "to the directory's owner: chown root check.cfg, or move it to a directory that only trusted "
                   "users may write"},
        BrokenCase{"QuoteOfAnotherUserInAGroupWritableDirectory",
                   [] {
                     MakeSharedDirectory("shared", 02775);
                     // Moves the sound quote file instead of writing a new one, so its contents
                     // stay good and the owner given next is the one thing wrong.
                     rename("quotes.txt", "shared/quotes.txt");
                     GiveToTheOtherUser("shared/quotes.txt");
                     SetConfigLine(5, "shared/quotes.txt");
                   },
                   "check.cfg:5: the quote file \"shared/quotes.txt\" is a file of another user (nobody) in a "
                   "directory others may write to, which a run does not read (another user may have put it "
                   "there): every run fails with \"Path/File access error\"; if it is meant to be there, give it "
                   "to the directory's owner: chown root shared/quotes.txt, or move it to a directory that only "
                   "trusted users may write"},
        BrokenCase{"QuoteWayHasADirectoryOfAnotherUserInAStickyDirectory",
                   [] {
                     MakeSharedDirectory("shared", 01777);
                     // The quote file keeps the run's own user as its owner; the directory around
                     // it changes hands. The refusal thus comes at the step "shared/sub", and the
                     // advised chown covers the whole directory.
                     mkdir("shared/sub", 0755);
                     rename("quotes.txt", "shared/sub/quotes.txt");
                     GiveToTheOtherUser("shared/sub");
                     SetConfigLine(5, "shared/sub/quotes.txt");
                   },
                   "check.cfg:5: the quote file \"shared/sub/quotes.txt\": \"shared/sub\" on the way to it is a "
                   "directory of another user (nobody) in a directory others may write to, which a run does not "
                   "enter (another user may have put it there): every run fails with \"Path/File access error\"; "
                   "if it is meant to be there, give it to the directory's owner: chown -R root shared/sub, or move "
                   "it to a directory that only trusted users may write"},
        BrokenCase{"QuoteOfAnotherUserInTheirOwnDirectory",
                   [] {
                     // The counterpart to the refusals above: file and directory belong to the
                     // other user, but only the owner may write to the directory, and it does not
                     // lie in a shared one. The run reads the file and completes.
                     mkdir("theirs", 0755);
                     rename("quotes.txt", "theirs/quotes.txt");
                     GiveToTheOtherUser("theirs/quotes.txt");
                     GiveToTheOtherUser("theirs");
                     SetConfigLine(5, "theirs/quotes.txt");
                   },
                   "quote1.num: next run shows record 2 of 4", kRunCompletes},
        BrokenCase{"CounterIsALinkPlantedInASharedDirectory",
                   [] {
                     chmod(".", 01777);
                     // The counter's name is fixed and not part of the configuration, so the
                     // report cites quote1.num:1 where the other files have a line of check.cfg.
                     rename("quote1.num", "real.num");
                     PlantLink("real.num", "quote1.num");
                   },
                   "quote1.num:1: the counter file \"quote1.num\" is a symbolic link of another user (nobody) in a "
                   "directory others may write to, which a run does not follow: every run fails with \"Path/File "
                   "access error\"; if it is meant to be there, give it to the directory's owner: chown -h root "
                   "quote1.num"},
        BrokenCase{"QuoteIsAFifo",
                   [] {
                     // The FIFO never gets a writer. An ordinary open for reading would wait for
                     // one without end, so check has to recognise the FIFO before it opens the
                     // name.
                     unlink("quotes.txt");
                     mkfifo("quotes.txt", 0644);
                   },
                   "check.cfg:5: the quote file \"quotes.txt\" is a FIFO: check does not read it; a run waits as long "
                   "as its writer stalls, and with no writer within half a second every run fails with \"Device "
                   "timeout\""},
        BrokenCase{"ConfigIsAFifo",
                   [] {
                     unlink(kConfigName);
                     mkfifo(kConfigName, 0644);
                   },
                   "check.cfg:1: the configuration file \"check.cfg\" is a FIFO: check does not read it; a run waits "
                   "as long as its writer stalls, and with no writer within half a second every run fails with "
                   "\"Device timeout\""},
        BrokenCase{"CounterIsAFifo",
                   [] {
                     // The counter is both read and rewritten by a run; as a FIFO it already fails
                     // at the reading, with the same timeout as the other inputs.
                     unlink("quote1.num");
                     mkfifo("quote1.num", 0644);
                   },
                   "quote1.num:1: the counter file \"quote1.num\" is a FIFO: check does not read it; a run waits as "
                   "long as its writer stalls, and with no writer within half a second every run fails with "
                   "\"Device timeout\""},
        BrokenCase{"ConfigInUtf8",
                   [] { SetConfigLine(1, "Caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9CMain\xE2\x80\x9D"); },
                   std::string("check.cfg:1: warning: line 1 holds UTF-8 text: ") + kUtf8Sample + kConfigConversion,
                   kRunCompletes},
        BrokenCase{"QuoteWithLfLineEnds", [] { WriteFile("quotes.txt", "One\xFE\xFE\xFE\xFE\xFE\xFEMe\nTwo\n"); },
                   "quotes.txt:1: warning: the record holds a bare LF (an LF without CR, which does not end a line): "
                   "is the file's line end CR LF? A run reads record 1 and the lines after it up to the next CR as one "
                   "line",
                   kRunCompletes},
        BrokenCase{"QuoteFileInFortuneFormat",
                   [] { WriteFile("quotes.txt", "Know thyself.\n\t-- Delphi\n%\nBe.\n\t-- Someone\n"); },
                   "quotes.txt:1: warning: the file looks like a fortune file (LF line ends, a line holding only % "
                   "between quotations), which is no quote file: make the quote file from it with dictumix-quotes "
                   "import: mv quotes.txt quotes.txt.fortune && dictumix-quotes import -o quotes.txt quotes.txt.fortune",
                   kRunCompletes},
        BrokenCase{"QuoteByteOrderMark", [] { WriteFile("quotes.txt", "\xEF\xBB\xBFOne\r\n"); },
                   "quotes.txt:1: warning: starts with a UTF-8 byte order mark: a run shows it as "
                   "\"\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90\"; save the file without it",
                   kRunCompletes},
        BrokenCase{"QuoteInUtf8",
                   [] { WriteFile("quotes.txt", "One\r\nTwo\nstill two\r\nCaf\xC3\xA9\xFE\xFE\xFE\xFE\xFE\xFEMe\r\n"); },
                   std::string("quotes.txt:4: warning: record 3 holds UTF-8 text: ") + kUtf8Sample +
                       "; convert the file to code page 437 (dictumix-quotes import)",
                   kRunCompletes},
        BrokenCase{"AttributionTooWide",
                   [] { WriteFile("quotes.txt", "One\r\nTwo\xFE\xFE\xFE\xFE\xFE\xFE" + Repeat('a', 76) + "\r\n"); },
                   "quotes.txt:2: record 2: the attribution is 76 characters wide, at most 75 fit: the run showing "
                   "it fails with \"Illegal function call\""},
        BrokenCase{"QuotationLineTooLong", [] { WriteFile("quotes.txt", "One\xFE" + Repeat('b', 77) + "\r\n"); },
                   "quotes.txt:1: warning: quotation line 2 is 77 characters wide; at most 76 fit, the rest covers "
                   "the frame's right border or is cut",
                   kRunCompletes},
        BrokenCase{"EightFields", [] { WriteFile("quotes.txt", "1\xFE" "2\xFE" "3\xFE" "4\xFE" "5\xFE" "6\xFE" "7\xFE" "8\r\n"); },
                   "quotes.txt:1: warning: the record has 8 fields; only fields 1 to 7 are shown (six quotation lines "
                   "and the attribution)",
                   kRunCompletes},
        BrokenCase{"EmptyRecord", [] { WriteFile("quotes.txt", "One\r\n\r\nThree\r\n"); },
                   "quotes.txt:2: warning: the record is empty, so the bulletin shows no quotation", kRunCompletes},
        BrokenCase{"RecordTooLongToRead", [] { WriteFile("quotes.txt", "One\r\n" + Repeat('x', 40000) + "\r\n"); },
                   "quotes.txt:2: record 2 cannot be read: the run reaching it fails with \"Illegal function "
                   "call\""},
        BrokenCase{"QuoteFileEmpty", [] { WriteFile("quotes.txt", ""); },
                   "quotes.txt:1: the quote file holds no record: every run fails with \"Input past end of file\""},
        BrokenCase{"CounterEmpty", [] { WriteFile("quote1.num", ""); },
                   "quote1.num:1: there is no number to read, only blanks or nothing: every run fails with \"Input "
                   "past end of file\""},
        BrokenCase{"CounterTooLarge", [] { WriteFile("quote1.num", "40000\r\n"); },
                   "quote1.num:1: the number is outside -32768 to 32767: every run fails with \"Overflow\""},
        BrokenCase{"CounterTypeMarkDoesNotFit", [] { WriteFile("quote1.num", "2.5%\r\n"); },
                   "quote1.num:1: the number's type mark does not fit it: every run fails with \"Type mismatch\""},
        BrokenCase{"CounterLetters", [] { WriteFile("quote1.num", "five\r\n"); },
                   "quote1.num:1: warning: the counter file holds no digit, so it reads as 0: no quotation is shown "
                   "and the counter stays 0; write 1 into the file to start the rotation (it holds \"five\")",
                   kRunCompletes},
        BrokenCase{"CounterLettersEndedByALoneLf", [] { WriteFile("quote1.num", "abc\n"); },
                   "quote1.num:1: warning: the counter file holds no digit, so it reads as 0: no quotation is shown "
                   "and the counter stays 0; write 1 into the file to start the rotation (it holds \"abc\\n\")",
                   kRunCompletes},
        BrokenCase{"CounterZero", [] { WriteFile("quote1.num", " 0 \r\n"); },
                   "quote1.num:1: warning: the counter is 0: no quotation is shown and the counter stays 0; write 1 "
                   "into the file to start the rotation",
                   kRunCompletes},
        BrokenCase{"CounterNegative", [] { WriteFile("quote1.num", "-3\r\n"); },
                   "quote1.num:1: warning: the counter is -3: no quotation is shown and the counter stays 0; write 1 "
                   "into the file to start the rotation",
                   kRunCompletes},
        BrokenCase{"CounterPastTheEnd", [] { WriteFile("quote1.num", "9\r\n"); },
                   "quote1.num: next run shows record 1 of 4", kRunCompletes},
        BrokenCase{"CounterAtTheTop", [] { WriteFile("quote1.num", "32767\r\n"); },
                   "quote1.num:1: the counter is 32767, out of range: the next run fails with \"Overflow\""}),
    [](const auto& row) { return std::string(row.param.name); });

// Set-ups at the edge of what the frame holds, which every run shows whole.
struct SoundCase {
  // Becomes part of the test's name, under the same rule as in BrokenCase: unique, and made of
  // letters, digits or underscores.
  const char* name;
  std::function<void()> change;  // run after the sound set-up is written
};

// A fixture of its own because the rows have another type; like CheckBrokenTest it holds no state.
class CheckAtTheEdgeTest : public ::testing::TestWithParam<SoundCase> {};

// The rows stand at the last value that still fits, and the matching rows of CheckBrokenTest one
// above it, so a limit moved by one in either direction makes a test fail.
TEST_P(CheckAtTheEdgeTest, ReportsNoProblem) {
  ScratchDirectory directory;
  WriteSoundSetUp();
  GetParam().change();
  const auto run = RunQuotes({"check", kConfigName});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  // Compares the whole output, so a single warning fails the test. It also binds the rows: the
  // counter must stay 2, and a row that writes its own quote file must give it four records.
  EXPECT_EQ(run.output, "quote1.num: next run shows record 2 of 4\n");
}

// Rows are named as in the suite above. All of them expect the same output, so a row needs no
// expected line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckAtTheEdgeTest,
    ::testing::Values(
        SoundCase{"HeaderOfExactly75",
                  [] {
                    // 40 and 35 make exactly 75 characters, the widest header that a run can show.
                    std::vector<std::string> lines = kConfigLines;
                    lines[0] = Repeat('L', 40);
                    lines[1] = Repeat('R', 35);
                    WriteConfig(lines);
                  }},
        SoundCase{"SubtitleOfExactly76", [] { SetConfigLine(8, Repeat('s', 76)); }},
        SoundCase{"BlanksInsideANameOnly", [] { SetConfigLine(4, "bulletin plain.asc"); }},
        // A regular file has an end: the bound on raw bytes is for FIFOs and
        // devices, and a run shows the line.
        SoundCase{"NulBytesBeforeALineOfARegularQuoteFile",
                  [] {
                    // The string is built from a count because a literal would end at its first
                    // NUL byte. The two million bytes belong to record 1, so the file still holds
                    // four records.
                    WriteFile("quotes.txt", std::string(2000000, '\0') + "One\r\nTwo\r\nThree\r\nFour\r\n");
                  }},
        SoundCase{"WidestLineAndAttribution",
                  [] {
                    // The widest parts go into record 2, the one that counter 2 selects: a
                    // quotation line of 76 characters in field 1 and, after six separators, an
                    // attribution of 75 in field 7. One character more in either would be
                    // reported.
                    WriteFile("quotes.txt", "One\r\n" + Repeat('q', 76) + "\xFE\xFE\xFE\xFE\xFE\xFE" +
                                                Repeat('a', 75) + "\r\nThree\r\nFour\r\n");
                  }}),
    [](const auto& row) { return std::string(row.param.name); });

// The command after `lead` in the report, to the end of its line.
std::string AdvisedCommand(const std::string& report, const std::string& lead) {
  const std::size_t at = report.find(lead);
  // Without the advice the result is empty, and the caller's ASSERT_FALSE stops the test before an
  // empty command could pass as a success.
  if (at == std::string::npos) return {};
  const std::size_t start = at + lead.size();
  // The command must be the last thing on its line of the report, as everything up to the line end
  // is taken and given to the shell.
  return report.substr(start, report.find('\n', start) - start);
}

// The commands check advises for a configuration in UTF-8 with LF line
// ends turn it into one that a run reads as meant: it stays a
// configuration, in code page 437 with CR LF line ends.
TEST(CheckAdviceTest, TheAdvisedCommandsMendAConfiguration) {
  ScratchDirectory directory;
  WriteSoundSetUp();
  std::string text;
  std::vector<std::string> lines = kConfigLines;
  // The header mixes a letter that code page 437 has with a dash and curly quotes that it lacks,
  // so the advised conversion has to replace some characters and not just recode them.
  lines[0] = "Caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9CMain\xE2\x80\x9D";
  for (const std::string& line : lines) text += line + "\n";
  WriteFile(kConfigName, text);
  auto run = RunQuotes({"check", kConfigName});
  ASSERT_EQ(run.exitStatus, 1);
  // The lone LFs first: until they are CR LF, line 1 is the whole file.
  const std::string lineEnds = AdvisedCommand(run.output, "make every line end CR LF: ");
  ASSERT_FALSE(lineEnds.empty()) << run.output;
  // The shell starts in the scratch directory, so the relative name in the command means this
  // test's configuration. The test needs the tools that the advice uses, sed and iconv, on the
  // machine.
  ASSERT_EQ(std::system(lineEnds.c_str()), 0) << lineEnds;
  // UTF-8 in the header: a run shows it as garbage, and goes on.
  run = RunQuotes({"check", kConfigName});
  // The exit status is 0 now because the lines are parted again and the UTF-8 header is just a
  // warning; the output still holds the advice read next.
  ASSERT_EQ(run.exitStatus, 0);
  const std::string conversion = AdvisedCommand(run.output, "convert the file to code page 437: ");
  ASSERT_FALSE(conversion.empty()) << run.output;
  ASSERT_EQ(std::system(conversion.c_str()), 0) << conversion;
  run = RunQuotes({"check", kConfigName});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.output, "quote1.num: next run shows record 2 of 4\n");
  // The accented letter has become the single byte 82, the long dash two hyphens and the curly
  // quotes plain ones.
  lines[0] = "Caf\x82 -- \"Main\"";
  // Compares every byte of the file, so it also shows that the advised commands left the other
  // nine lines, the empty ones among them, as they were.
  EXPECT_EQ(ReadFile(kConfigName), CrLfLines(lines));
}

// A quote file that is a FIFO whose writer sent half a line and stalls:
// check is done while the writer still holds it (a read would wait for the
// writer), and the bytes stay in the FIFO for the program that reads it.
TEST(CheckFifoTest, AStalledQuoteFifoIsNeitherWaitedOnNorRead) {
  ScratchDirectory directory;
  WriteSoundSetUp();
  unlink("quotes.txt");
  ASSERT_EQ(mkfifo("quotes.txt", 0644), 0);
  // Both ends in the test: the writer's stall lasts as long as the test holds it.
  const int fifo = open("quotes.txt", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  // Holds no line end, so a reader that waits for a whole line would not get one while the test
  // keeps the FIFO open.
  const std::string half = "Half a li";
  ASSERT_EQ(write(fifo, half.data(), half.size()), static_cast<ssize_t>(half.size()));
  const auto run = RunQuotes({"check", kConfigName});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find("check.cfg:5: the quote file \"quotes.txt\" is a FIFO: check does not read it"),
            std::string::npos)
      << run.output;
  std::string left(64, '\0');
  // The descriptor does not block, so an emptied FIFO makes read return -1 at once instead of
  // hanging the test; the next line turns that into an empty string, which differs from `half`.
  // The buffer of 64 bytes exceeds the 9 written, so extra bytes would show too.
  const ssize_t got = read(fifo, left.data(), left.size());
  EXPECT_EQ(left.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0), half);
  close(fifo);
}

TEST(CheckSoundTest, ReportsTheNextRecordAndChangesNothing) {
  ScratchDirectory directory;
  WriteSoundSetUp();
  AgeFiles({kConfigName, "quotes.txt", "quote1.num", "bulletin.ans", "bulletin.asc"});
  // Taken when the set-up is complete; anything check wrote, made or removed would make the last
  // comparison fail.
  const auto before = Snapshot();
  const auto run = RunQuotes({"check", kConfigName});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.output, "quote1.num: next run shows record 2 of 4\n");
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(Snapshot() == before);
}

TEST(CheckSoundTest, MissingDisplayFilesAreNoProblemAndAreNotCreated) {
  ScratchDirectory directory;
  WriteSoundSetUp();
  unlink("bulletin.ans");
  unlink("bulletin.asc");
  // 9 over 4 records goes round twice, 8 records, and ends on record 1, hence the expected line
  // below.
  WriteFile("quote1.num", "9\r\n");
  const auto run = RunQuotes({"check", kConfigName});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.output, "quote1.num: next run shows record 1 of 4\n");
  EXPECT_FALSE(dictumix::testing::FileExists("bulletin.ans"));
  EXPECT_FALSE(dictumix::testing::FileExists("bulletin.asc"));
}

TEST(CheckSoundTest, ReportsFilesAnUnprivilegedRunCannotWrite) {
  ScratchDirectory directory;
  WriteSoundSetUp();
  // Others may search the scratch directory but not write to it, so the unprivileged check can
  // reach the files while new.asc cannot be created.
  ASSERT_EQ(chmod(directory.Path().c_str(), 0755), 0);
  // Readable by all and writable by none. The tests' own user is no measure here, since root may
  // write whatever the mode says; check has to run as another user.
  ASSERT_EQ(chmod("bulletin.ans", 0444), 0);
  ASSERT_EQ(chmod("quote1.num", 0444), 0);
  SetConfigLine(4, "new.asc");  // to be created in a directory it cannot write
  if (!dictumix::testing::RunAsRoot()) GTEST_SKIP() << dictumix::testing::kNeedsRoot;
  const auto run = RunQuotesUnprivileged({"check", kConfigName});
  EXPECT_EQ(run.exitStatus, 1) << run.errors;
  EXPECT_EQ(run.output,
            "check.cfg:3: the ANSI file \"bulletin.ans\" cannot be written: every run fails with \"Path/File access "
            "error\"\n"
            "check.cfg:4: the plain file \"new.asc\" cannot be written: every run fails with \"Path/File access "
            "error\"\n"
            "quote1.num:1: the counter file cannot be written: every run fails with \"Path/File access error\"\n"
            "quote1.num: next run shows record 2 of 4\n");
}

// A display file to be made in a directory that the run's user may write
// but not search, or search but not write: a run as that user is refused
// with 75, and check, run as the same user, says so.
TEST(CheckSoundTest, ADirectoryNeedsBothWriteAndSearchRightForANewDisplayFile) {
  if (!dictumix::testing::RunAsRoot()) GTEST_SKIP() << dictumix::testing::kNeedsRoot;
  struct DirectoryCase {
    const char* label;
    mode_t mode;
  };
  // The last digit is the one for users who are neither the owner nor in the group: 2 gives write
  // without search, 1 search without write. Creating a file needs both.
  const DirectoryCase cases[] = {{"write without search", 0772}, {"search without write", 0771}};
  for (const DirectoryCase& c : cases) {
    ScratchDirectory directory;
    WriteSoundSetUp();
    // The scratch directory and the existing files are opened to everyone, so that "sub" is the
    // one thing that can refuse the run.
    ASSERT_EQ(chmod(directory.Path().c_str(), 0777), 0);
    for (const char* name : {"bulletin.ans", "quote1.num"}) ASSERT_EQ(chmod(name, 0666), 0);
    ASSERT_EQ(mkdir("sub", c.mode), 0);
    // mkdir's mode passes through the umask, and 022 would cut 0772 down to 0750; chmod sets the
    // mode that the case is about.
    ASSERT_EQ(chmod("sub", c.mode), 0);
    SetConfigLine(4, "sub/new.asc");
    // The run may come before check here because it fails on the display file and leaves the
    // counter at 2, as check's last line then confirms.
    const auto run = dictumix::testing::RunDictumixUnprivileged({kConfigName});
    EXPECT_EQ(run.exitStatus, 75) << c.label << run.errors;
    const auto check = RunQuotesUnprivileged({"check", kConfigName});
    EXPECT_EQ(check.exitStatus, 1) << c.label << check.errors;
    EXPECT_EQ(check.output,
              "check.cfg:4: the plain file \"sub/new.asc\" cannot be written: every run fails with \"Path/File "
              "access error\"\n"
              "quote1.num: next run shows record 2 of 4\n")
        << c.label;
  }
}

TEST(CheckSoundTest, ReportsAnUnreadableQuoteFile) {
  ScratchDirectory directory;
  WriteSoundSetUp();
  ASSERT_EQ(chmod(directory.Path().c_str(), 0777), 0);
  // The owner may write the file and nobody else has any right to it, so the unprivileged user can
  // find the quote file but not read it.
  ASSERT_EQ(chmod("quotes.txt", 0200), 0);
  // The display files and the counter are made writable for that user, so the quote file stays the
  // only problem in the report.
  ASSERT_EQ(chmod("bulletin.ans", 0666), 0);
  ASSERT_EQ(chmod("bulletin.asc", 0666), 0);
  ASSERT_EQ(chmod("quote1.num", 0666), 0);
  if (!dictumix::testing::RunAsRoot()) GTEST_SKIP() << dictumix::testing::kNeedsRoot;
  const auto run = RunQuotesUnprivileged({"check", kConfigName});
  EXPECT_EQ(run.exitStatus, 1) << run.errors;
  // The line with the next record is absent: without the quote file the number of records is
  // unknown, so no record can be foretold.
  EXPECT_EQ(run.output,
            "check.cfg:5: cannot open the quote file \"quotes.txt\": every run fails with \"Path/File access "
            "error\"\n");
}

}  // namespace
}  // namespace dictumix::quotes
