// Whole runs of the built dictumix-quotes import on fixture files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/quotes/quotes_run.h"
#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::Escaped;
using dictumix::testing::FileExists;
using dictumix::testing::ReadFile;
using dictumix::testing::ScratchDirectory;
using dictumix::testing::WriteFile;
using testing::RunQuotes;

// Seven-field records: six quotation fields, the attribution, CR LF.
constexpr char kSep[] = "\xFE";

// A fortune file with a quotation for each case, its line numbers in the
// comments.
constexpr char kFortunes[] =
    "\xE2\x80\x9C" "Curly\xE2\x80\x9D quotes \xE2\x80\x94 and an ellipsis\xE2\x80\xA6\n"  // 1
    "\t-- Someone Typographic\n"                                                        // 2
    "%\n"                                                                               // 3
    "The quick brown fox jumps over the lazy dog and keeps on running far beyond the hills\n"  // 4
    "and the river.\n"                                                                  // 5
    "\t\t-- An Author, \"A Title That\n"                                                 // 6
    "\t\t   Runs Over\"\n"                                                               // 7
    "%\n"                                                                               // 8
    "1\n2\n3\n4\n5\n6\n7\n"                                                             // 9-15
    "%\n"                                                                               // 16
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor\n"  // 17
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor\n"
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor\n"
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor\n"
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor\n"
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor\n"  // 22
    "%\n"                                                                               // 23
    "See https://example.invalid/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"  // 24
    "%\n"                                                                               // 25
    "A square \xE2\x96\xA0 here\n"                                                      // 26
    "%\n"                                                                               // 27
    "caf\xE9 in Latin-1\n"                                                              // 28
    "%\n"                                                                               // 29
    "Short.\n"                                                                          // 30
    "-- Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa Lambda Mu Nu Xi Omicron\n"  // 31
    "%\n"                                                                               // 32
    "\xE4\xB8\xAD\xE6\x96\x87 in Chinese\n"                                              // 33
    "%\n"                                                                               // 34
    "Fine.\n"                                                                           // 35
    "-- https://example.invalid/an/address/far/too/long/for/the/attribution/line/of/a/frame\n"  // 36
    "%\n";

// One run over ten quotations covers four that are kept and six that are left out, each of the six
// for a reason of its own. The "%" that ends the input opens no eleventh quotation. A change to
// kFortunes that moves a line also moves the line numbers in the expected messages.
TEST(ImportProgramTest, FitsEveryQuotationOrSaysWhyNot) {
  ScratchDirectory directory;
  WriteFile("in.txt", kFortunes);
  const auto run = RunQuotes({"import", "in.txt"});
  // Leaving quotations out is not a failure: the status is 0 as long as at least one record is
  // written.
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  // The four kept records, in the order of the input. In the second, "beyond" ends at column 75,
  // so "the" starts the next line, and the attribution that ran over two lines is joined with one
  // blank. The third has seven lines for six fields and so becomes one paragraph. In the last, the
  // attribution has 80 characters; "Xi" ends at 72 and "Omicron" would end at 80, so the cut falls
  // after "Xi".
  const std::string expected =
      std::string("\"Curly\" quotes - and an ellipsis...") + kSep + kSep + kSep + kSep + kSep + kSep +
      "Someone Typographic\r\n" +
      "The quick brown fox jumps over the lazy dog and keeps on running far beyond" + kSep +
      "the hills and the river." + kSep + kSep + kSep + kSep + kSep + "An Author, \"A Title That Runs Over\"\r\n" +
      "1 2 3 4 5 6 7" + kSep + kSep + kSep + kSep + kSep + kSep + "\r\n" +
      "Short." + kSep + kSep + kSep + kSep + kSep + kSep +
      "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa Lambda Mu Nu Xi\r\n";
  EXPECT_EQ(Escaped(run.output), Escaped(expected));
  EXPECT_EQ(run.errors,
            "dictumix-quotes: in.txt:4: line breaks changed: a paragraph with a line longer than 76 characters "
            "wrapped anew (2 lines became 2)\n"
            "dictumix-quotes: in.txt:9: line breaks changed: re-flowed as one paragraph to fit 6 lines (7 lines "
            "became 1)\n"
            "dictumix-quotes: in.txt:17: left out: it takes 7 lines even re-flowed, at most 6 fit\n"
            "dictumix-quotes: in.txt:24: left out: it holds a word longer than 75 characters\n"
            "dictumix-quotes: in.txt:26: left out: it holds the square U+25A0, the quote file's field delimiter\n"
            "dictumix-quotes: in.txt:28: left out: the byte 0xE9 is not UTF-8 text\n"
            "dictumix-quotes: in.txt:30: attribution shortened from 80 to 72 characters, at a word boundary\n"
            "dictumix-quotes: in.txt:33:1: left out: the character \xE4\xB8\xAD (U+4E2D) has no code page 437 form\n"
            "dictumix-quotes: in.txt:35: left out: its attribution holds a word longer than 75 characters\n"
            "dictumix-quotes: kept 4 of 10 quotations; left out 6: 1 longer than 6 lines, 1 with a word longer "
            "than 75 characters, 1 with an attribution word longer than 75 characters, 1 with a character that "
            "code page 437 lacks, 1 with the delimiter square, 1 not in UTF-8; 2 with line breaks changed; "
            "1 attribution shortened\n");
}

// The record import makes of `lines` and `attribution`.
std::string Record(const std::vector<std::string>& lines, const std::string& attribution = "") {
  // Every one of the six fields gets its separator, filled or not, so the attribution always
  // follows the sixth: Record({"Kept."}) is "Kept.", six 0xFE bytes, CR LF. Text must be given as
  // the bytes of the quote file, such as "\x82" for an accented e. A seventh line would be dropped
  // without notice, so give at most six. A blank line between paragraphs is given as " ", because
  // import is expected to write a blank there; an empty string would look like an unused field.
  std::string record;
  for (std::size_t field = 0; field < 6; ++field) {
    if (field < lines.size()) record += lines[field];
    record += kSep;
  }
  return record + attribution + "\r\n";
}

// The blank goes before each word but the first, so the length is times * (word length + 1) - 1:
// fifteen words of four letters make 15 * 5 - 1 = 74. The constants below sit right at the limits
// of 75 and 76 characters, so a change here shifts every case built on them.
std::string Words(const std::string& word, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? " " : "") + word;
  return out;
}

// Fifteen words of four letters: 74 characters.
const std::string k74 = Words("abcd", 15);
// Fourteen of them and one of five: 75 characters.
const std::string k75 = Words("abcd", 14) + " abcde";
// Fifteen words and a last of one letter: 76 characters.
const std::string k76 = k74 + " z";

// One run of import and everything it must write. An empty quoteFile also means that the run must
// end with status 1.
struct ImportCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  std::vector<std::string> options;  // before the input file's name
  std::string input;                 // the file in.txt
  std::string quoteFile;             // what import writes
  std::string errors;                // the standard error, after "dictumix-quotes: "
};

// Adds nothing to the GoogleTest base: the row from the table is the whole set-up.
class ImportCaseTest : public ::testing::TestWithParam<ImportCase> {};

// No row passes -o, so the quote file comes back on the standard output and the messages, kept
// apart from it, on the standard error.
TEST_P(ImportCaseTest, WritesItsRecordsAndSaysWhatItChanged) {
  ScratchDirectory directory;
  WriteFile("in.txt", GetParam().input);
  std::vector<std::string> arguments = {"import"};
  // The options have to stand between the command and the file name, so the argument list is put
  // together in this order.
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  arguments.push_back("in.txt");
  const auto run = RunQuotes(arguments);
  EXPECT_EQ(Escaped(run.output), Escaped(GetParam().quoteFile));
  // The rows leave out the program's name to stay readable; this loop puts it back before each
  // line. "a\nb\n" becomes "dictumix-quotes: a\ndictumix-quotes: b\n".
  std::string errors;
  for (std::size_t at = 0; at < GetParam().errors.size();) {
    // One past the line end, so the piece copied below keeps its '\n' and the next search starts
    // on a new line. The errors of a row must therefore end in '\n': without it find gives npos,
    // npos + 1 is 0, and the loop would start over without end.
    const std::size_t end = GetParam().errors.find('\n', at) + 1;
    errors += "dictumix-quotes: " + GetParam().errors.substr(at, end - at);
    at = end;
  }
  EXPECT_EQ(run.errors, errors);
  // The status follows from the row: 1 when no quotation was kept and so no quote file written, 0
  // otherwise, even if some quotations were left out.
  EXPECT_EQ(run.exitStatus, GetParam().quoteFile.empty() ? 1 : 0);
}

// Two limits meet in the wrapping cases. A line of up to 76 characters stays as it is, but a
// paragraph with a longer one is refilled to at most 75: k74 + " x yz" has 79 characters, and "x"
// moves down although it would end at 76. Blank lines count as lines, so "3 lines became 4"
// includes one. Columns count characters from the start of the input line, not bytes: a tab is
// one, and in "  Said it -- Café" the accented letter is one, which puts the snowman after it at
// 19.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportCaseTest,
    ::testing::Values(
        ImportCase{"QuotationWithNoTextLeftOut", {}, "\t\t--\n%\nKept.\n",
                   Record({"Kept."}),
                   "in.txt:1: left out: it has no text, only its \"--\" line\n"
                   "kept 1 of 2 quotations; left out 1: 1 with no text\n"},
        ImportCase{"QuotationOfInvisibleCharactersLeftOut", {}, "\xC2\xAD\xE2\x80\x8B\n",
                   "",
                   "in.txt:1: left out: it has no text to show\n"
                   "kept 0 of 1 quotations; left out 1: 1 with no text\n"
                   "no quote file written\n"},
        ImportCase{"PoemOfTenShortLinesReflowedAndSaid", {},
                   "One\nTwo\nThree\nFour\nFive\nSix\nSeven\nEight\nNine\nTen\n\t-- Poet\n",
                   Record({"One Two Three Four Five Six Seven Eight Nine Ten"}, "Poet"),
                   "in.txt:1: line breaks changed: re-flowed as one paragraph to fit 6 lines (10 lines became 1)\n"
                   "kept 1 of 1 quotations; 1 with line breaks changed\n"},
        ImportCase{"PoemLeftOutWhenLinesAreKept", {"--keep-lines"},
                   "One\nTwo\nThree\nFour\nFive\nSix\nSeven\nEight\nNine\nTen\n%\nShort.\n",
                   Record({"Short."}),
                   "in.txt:1: left out: its 10 lines fit the frame only re-flowed into 1, and line breaks are kept "
                   "(--keep-lines)\n"
                   "kept 1 of 2 quotations; left out 1: 1 that fit only with their line breaks changed\n"},
        ImportCase{"WrappedParagraphLeftOutWhenLinesAreKept", {"--keep-lines"}, k76 + " more\n", "",
                   "in.txt:1: left out: its 1 line fits the frame only wrapped anew into 2, and line breaks are kept "
                   "(--keep-lines)\n"
                   "kept 0 of 1 quotations; left out 1: 1 that fit only with their line breaks changed\n"
                   "no quote file written\n"},
        ImportCase{"LineOf76StaysAsItIs", {}, k76 + "\n", Record({k76}), "kept 1 of 1 quotations\n"},
        ImportCase{"LineOf77IsWrappedAt75", {}, k76 + "x\n", Record({k74, "zx"}),
                   "in.txt:1: line breaks changed: a paragraph with a line longer than 76 characters wrapped anew "
                   "(1 line became 2)\n"
                   "kept 1 of 1 quotations; 1 with line breaks changed\n"},
        ImportCase{"LineOf76BesideAWrappedParagraph", {}, k76 + "\n\n" + k76 + "x\n", Record({k76, " ", k74, "zx"}),
                   "in.txt:1: line breaks changed: a paragraph with a line longer than 76 characters wrapped anew "
                   "(3 lines became 4)\n"
                   "kept 1 of 1 quotations; 1 with line breaks changed\n"},
        ImportCase{"RefilledLinesAreNotLongerThan75", {}, k74 + " x yz\n", Record({k74, "x yz"}),
                   "in.txt:1: line breaks changed: a paragraph with a line longer than 76 characters wrapped anew "
                   "(1 line became 2)\n"
                   "kept 1 of 1 quotations; 1 with line breaks changed\n"},
        ImportCase{"RefilledLinesTakeAll75", {}, k75 + " yz\n", Record({k75, "yz"}),
                   "in.txt:1: line breaks changed: a paragraph with a line longer than 76 characters wrapped anew "
                   "(1 line became 2)\n"
                   "kept 1 of 1 quotations; 1 with line breaks changed\n"},
        ImportCase{"UsualSpellingsOfMissingCharacters", {},
                   "\xC2\xA9 \xC2\xAE \xE2\x84\xA2 \xC5\x93uvre \xC5\x92il \xCE\xB2" "eta \xE2\x9C\x93 ok\n"
                   "\t-- Cr\xC3\xA8me \xE2\x86\x92 Br\xC3\xBBl\xC3\xA9" "e\n",
                   Record({"(c) (R) (TM) oeuvre OEil \xE1" "eta \xFB ok"}, "Cr\x8Ame -> Br\x96l\x82" "e"),
                   "in.txt:1:1: respelled: the character \xC2\xA9 (U+00A9) as \"(c)\"\n"
                   "in.txt:1:3: respelled: the character \xC2\xAE (U+00AE) as \"(R)\"\n"
                   "in.txt:1:5: respelled: the character \xE2\x84\xA2 (U+2122) as \"(TM)\"\n"
                   "in.txt:1:7: respelled: the character \xC5\x93 (U+0153) as \"oe\"\n"
                   "in.txt:1:13: respelled: the character \xC5\x92 (U+0152) as \"OE\"\n"
                   "in.txt:1:17: respelled: the character \xCE\xB2 (U+03B2) as \"\xC3\x9F\"\n"
                   "in.txt:1:22: respelled: the character \xE2\x9C\x93 (U+2713) as \"\xE2\x88\x9A\"\n"
                   "in.txt:2:11: respelled: the character \xE2\x86\x92 (U+2192) as \"->\"\n"
                   "kept 1 of 1 quotations; 8 characters respelled\n"},
        ImportCase{"RespelledCharacterNamedAndCounted", {}, "Short.\n%\nO p\xC3\xA3o \xE2\x80\x94 bread\n",
                   Record({"Short."}) + Record({"O pao - bread"}),
                   "in.txt:3:4: respelled: the character \xC3\xA3 (U+00E3) as \"a\"\n"
                   "kept 2 of 2 quotations; 1 character respelled\n"},
        ImportCase{"OnlyAnAttributionLeftOut", {}, "Kept.\n%\n\t\t-- Owen Meredith\n%\n",
                   Record({"Kept."}),
                   "in.txt:3: left out: it has no quotation text, only its attribution\n"
                   "kept 1 of 2 quotations; left out 1: 1 with no text\n"},
        // Wrapped, the poem takes exactly the 6 lines of the frame: its
        // other lines keep their breaks, it is not re-flowed as prose.
        ImportCase{"WrappedIntoExactlySixLinesIsNotReflowed", {}, k76 + "x\n\nPoem one\nPoem two\nPoem three\n",
                   Record({k74, "zx", " ", "Poem one", "Poem two", "Poem three"}),
                   "in.txt:1: line breaks changed: a paragraph with a line longer than 76 characters wrapped anew "
                   "(5 lines became 6)\n"
                   "kept 1 of 1 quotations; 1 with line breaks changed\n"},
        ImportCase{"CharacterWithoutFormShownWithItsLineAndColumn", {},
                   "First line\n\tSecond \xE2\x98\x83 line\n%\nKept.\n", Record({"Kept."}),
                   "in.txt:2:9: left out: the character \xE2\x98\x83 (U+2603) has no code page 437 form\n"
                   "kept 1 of 2 quotations; left out 1: 1 with a character that code page 437 lacks\n"},
        ImportCase{"CharacterWithoutFormInAJoinedAttribution", {},
                   "Text.\n\t\t-- Name,\n\t\t   Title \xF0\x9F\x98\x80\n%\nKept.\n", Record({"Kept."}),
                   "in.txt:3:12: left out: the character \xF0\x9F\x98\x80 (U+1F600) has no code page 437 form\n"
                   "kept 1 of 2 quotations; left out 1: 1 with a character that code page 437 lacks\n"},
        ImportCase{"CharacterWithoutFormAfterTheMarkOfALine", {"--lines"},
                   "  Said it -- Caf\xC3\xA9 \xE2\x98\x83\n", "",
                   "in.txt:1:19: left out: the character \xE2\x98\x83 (U+2603) has no code page 437 form\n"
                   "kept 0 of 1 quotations; left out 1: 1 with a character that code page 437 lacks\n"
                   "no quote file written\n"},
        ImportCase{"LineFarTooLongLeftOutOnce", {}, "Kept.\n%\n" + std::string(200000, 'w') + "\n%\nAlso.\n",
                   Record({"Kept."}) + Record({"Also."}),
                   "in.txt:3: left out: it takes more than 65536 bytes, far more than the frame holds\n"
                   "kept 2 of 3 quotations; left out 1: 1 longer than 65536 bytes\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// With --lines each input line is a quotation of its own and " -- " parts the text from its
// attribution. The blank second line counts as none, hence 3 of 3 from four lines, and the CR of
// the third line does not get into the record.
TEST(ImportProgramTest, OneQuotationPerLineFromTheStandardInputIntoAFile) {
  ScratchDirectory directory;
  // The second argument is what the program reads on its standard input, as no input file is
  // named.
  const auto run = RunQuotes({"import", "--lines", "-o", "quotes.txt"},
                             "Know thyself. -- Delphi\n\nNo author here\r\n\xE2\x80\x98Tis \xE2\x80\x94 so -- A \xC3\xA9tude\n");
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  // With -o the records go to the named file alone.
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(Escaped(ReadFile("quotes.txt")),
            Escaped(std::string("Know thyself.") + kSep + kSep + kSep + kSep + kSep + kSep + "Delphi\r\n" +
                    "No author here" + kSep + kSep + kSep + kSep + kSep + kSep + "\r\n" + "'Tis - so" + kSep + kSep +
                    kSep + kSep + kSep + kSep + "A \x82tude\r\n"));
  // No respelling is reported: the curly quote and the dash are replaced silently, and the
  // accented e has a code page 437 form of its own, 0x82.
  EXPECT_EQ(run.errors, "dictumix-quotes: kept 3 of 3 quotations\n");
}

TEST(ImportProgramTest, NamesTheStandardInputInMessages) {
  ScratchDirectory directory;
  const auto run = RunQuotes({"import"}, "ok\n%\nbad\a\n");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errors,
            "dictumix-quotes: (standard input):3: left out: it holds the control character U+0007\n"
            "dictumix-quotes: kept 1 of 2 quotations; left out 1: 1 with a control character\n");
}

// One input that cannot be opened fails the whole run, although good.txt before it could be read:
// there is no summary, and the old output file keeps its bytes.
TEST(ImportProgramTest, WritesNothingWhenAnInputCannotBeRead) {
  ScratchDirectory directory;
  WriteFile("good.txt", "A\n");
  WriteFile("quotes.txt", "old");
  const auto run = RunQuotes({"import", "-o", "quotes.txt", "good.txt", "missing.txt"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors,
            "dictumix-quotes: missing.txt: cannot be read: No such file or directory\n"
            "dictumix-quotes: no quote file written\n");
  EXPECT_EQ(ReadFile("quotes.txt"), "old");
}

// Here the failure comes later than with a missing file: the input opens, and only reading it
// fails. The outcome depends on where the records go, so both ways are run.
TEST(ImportProgramTest, AnInputThatFailsWhileItIsReadLeavesANamedFileAsItWas) {
  ScratchDirectory directory;
  WriteFile("good.txt", "A\n");
  WriteFile("quotes.txt", "old");
  // Without the directory the run would fail too, but with the message for a missing file, so the
  // test stops here if it cannot be made.
  ASSERT_EQ(mkdir("folder", 0755), 0);
  // A directory opens for reading; its first read fails.
  const auto named = RunQuotes({"import", "-o", "quotes.txt", "good.txt", "folder"});
  EXPECT_EQ(named.exitStatus, 1);
  EXPECT_EQ(named.errors,
            "dictumix-quotes: folder: cannot be read: Is a directory\n"
            "dictumix-quotes: no quote file written\n");
  EXPECT_EQ(ReadFile("quotes.txt"), "old");
  // On the standard output, the records that went out before stay there.
  std::string many;
  // Each record takes 34 bytes and the digits of its number, 74,890 bytes for all 2000, so that
  // output is well under way when the reading gets to the directory.
  for (int i = 0; i < 2000; ++i) many += "Quotation number " + std::to_string(i) + " of many.\n%\n";
  WriteFile("many.txt", many);
  const auto streamed = RunQuotes({"import", "many.txt", "folder"});
  EXPECT_EQ(streamed.exitStatus, 1);
  // The message differs from the one for a named file: records already on the standard output
  // cannot be taken back, so the user is told that they are not the whole quote file.
  EXPECT_EQ(streamed.errors,
            "dictumix-quotes: folder: cannot be read: Is a directory\n"
            "dictumix-quotes: the quote file on the standard output is not complete\n");
  // Position 0 means that the output starts with the first record. How many follow before the
  // failure is left open.
  EXPECT_EQ(streamed.output.find("Quotation number 0 of many."), 0u);
}

// Two ways to end up with no record: a quotation that does not fit (a word of 80 characters, where
// 75 is the most) and an input without any quotation.
TEST(ImportProgramTest, WritesNothingWhenNothingCanBeKept) {
  ScratchDirectory directory;
  const auto leftOut = RunQuotes({"import", "-o", "quotes.txt"}, std::string(80, 'x') + "\n");
  EXPECT_EQ(leftOut.exitStatus, 1);
  // The name must not appear at all, not even as an empty file.
  EXPECT_FALSE(FileExists("quotes.txt"));
  EXPECT_NE(leftOut.errors.find("kept 0 of 1 quotations"), std::string::npos) << leftOut.errors;
  // Separators with only a blank line between them hold no quotation, so nothing counts as left
  // out either: 0 of 0, with a message of its own.
  const auto empty = RunQuotes({"import"}, "%\n\n%\n");
  EXPECT_EQ(empty.exitStatus, 1);
  EXPECT_EQ(empty.output, "");
  EXPECT_EQ(empty.errors,
            "dictumix-quotes: kept 0 of 0 quotations\n"
            "dictumix-quotes: no quotation found; no quote file written\n");
}

// One command line and how it must end. Status 2 stands for a command line that cannot be carried
// out, apart from the 1 of an import that fails or keeps nothing.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitStatus;
  const char* firstErrorLine;  // nullptr: the standard error stays empty
};

class QuotesCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

// The files "a" and "b" in the rows are never made here: these command lines are refused for their
// form, whatever the files hold.
TEST_P(QuotesCommandLineTest, ExitsWithItsStatus) {
  ScratchDirectory directory;
  const auto run = RunQuotes(GetParam().arguments);
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.errors;
  // A row without an error line is a request for help or the version, which must leave the
  // standard error empty. What it prints on the standard output is left to the test after the
  // table.
  if (GetParam().firstErrorLine == nullptr) {
    EXPECT_EQ(run.errors, "");
  } else {
    // Only the first line is compared in full. The usage text after it just has to be there, so it
    // can be reworded without touching the rows.
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')), GetParam().firstErrorLine);
    EXPECT_NE(run.errors.find("Usage:"), std::string::npos);
    // The usage text must stay off the standard output, where a shell may be sending a quote file.
    EXPECT_EQ(run.output, "");
  }
}

// The first rows are refused with status 2, the rest succeed. "check --help" gives no CONFIG and
// still succeeds: the request for help goes before the count of arguments. Import without a file
// has no row, since it is valid and reads the standard input.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotesCommandLineTest,
    ::testing::Values(
        CommandLineCase{"NoCommand", {}, 2, "dictumix-quotes: no command given"},
        CommandLineCase{"UnknownCommand", {"convert"}, 2, "dictumix-quotes: unknown command convert"},
        CommandLineCase{"UnknownImportOption", {"import", "--fast"}, 2, "dictumix-quotes: import: unknown option --fast"},
        CommandLineCase{"OutputWithoutName", {"import", "-o"}, 2, "dictumix-quotes: import: -o needs a file name"},
        CommandLineCase{"ExportWithoutFile", {"export"}, 2, "dictumix-quotes: export: give exactly one QUOTEFILE"},
        CommandLineCase{"ExportTwoFiles", {"export", "a", "b"}, 2, "dictumix-quotes: export: give exactly one QUOTEFILE"},
        CommandLineCase{"CheckWithoutConfig", {"check"}, 2, "dictumix-quotes: check: give exactly one CONFIG"},
        CommandLineCase{"CheckUnknownOption", {"check", "-x", "a"}, 2, "dictumix-quotes: check: unknown option -x"},
        CommandLineCase{"Help", {"--help"}, 0, nullptr}, CommandLineCase{"ShortHelp", {"-h"}, 0, nullptr},
        CommandLineCase{"CommandHelp", {"check", "--help"}, 0, nullptr},
        CommandLineCase{"Version", {"--version"}, 0, nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

// A plain TEST beside the parameterized ones: GoogleTest lists those under
// "Cases/QuotesCommandLineTest", so a filter on "QuotesCommandLineTest.*" runs only this one, and
// GetParam() is not available in it.
TEST(QuotesCommandLineTest, HelpAndVersionGoToTheStandardOutput) {
  const auto help = RunQuotes({"--help"});
  // The help opens with the same line that --version prints, so a new version number has to be
  // changed in both expectations.
  EXPECT_EQ(help.output.substr(0, help.output.find('\n')), "dictumix-quotes  version 1.0");
  EXPECT_NE(help.output.find("dictumix-quotes import [--lines] [--keep-lines] [-o QUOTEFILE] [FILE...]"),
            std::string::npos);
  EXPECT_EQ(RunQuotes({"--version"}).output, "dictumix-quotes  version 1.0\n");
  // Every line fits an 80-column terminal without wrapping.
  std::size_t start = 0;
  // The condition finds the end of the current line and stops when no '\n' is left; start then
  // moves one past it, so end - start is the length without the line end.
  for (std::size_t end; (end = help.output.find('\n', start)) != std::string::npos; start = end + 1) {
    // The limit is 79 rather than 80, so that the last column of the terminal stays free.
    EXPECT_LE(end - start, 79u) << help.output.substr(start, end - start);
  }
}

}  // namespace
}  // namespace dictumix::quotes
