// Import of the fortune files that Debian's fortunes-min package installs:
// most quotations are kept, the round trip through export gives the same
// quote file, and dictumix shows every imported record.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/quotes/quotes_run.h"
#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::ReadFile;
using dictumix::testing::RunDictumix;
using dictumix::testing::ScratchDirectory;
using dictumix::testing::WriteFile;
using testing::RunQuotes;

// The words of each quotation of fortune text, in order: the text split at
// lines holding only "%", each split at blanks, tabs and line ends, with
// what a backspace strikes over dropped (so "_\bx" is the word "x").
std::vector<std::vector<std::string>> WordsOfFortunes(const std::string& text) {
  std::vector<std::vector<std::string>> quotations(1);
  std::string line;
  std::string word;
  const auto endWord = [&] {
    if (!word.empty()) quotations.back().push_back(word);
    word.clear();
  };
  for (std::size_t at = 0; at <= text.size(); ++at) {
    const char c = at < text.size() ? text[at] : '\n';
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line == "%") {
      quotations.emplace_back();
    } else {
      for (const char b : line) {
        if (b == '\b') {
          if (!word.empty()) word.pop_back();
        } else if (b == ' ' || b == '\t' || b == '\r') {
          endWord();
        } else {
          word += b;
        }
      }
      endWord();
    }
    line.clear();
  }
  std::erase_if(quotations, [](const auto& words) { return words.empty(); });
  return quotations;
}

class FortunesMinTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FortunesMinTest, KeepsNineInTenAndDictumixShowsEveryRecord) {
  const std::string source = std::string("/usr/share/games/fortunes/") + GetParam();
  struct stat status {};
  if (stat(source.c_str(), &status) != 0) GTEST_SKIP() << source << " is not installed (package fortunes-min)";
  ScratchDirectory directory;
  const auto run = RunQuotes({"import", "-o", "quotes.txt", source});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::string summary = run.errors.substr(run.errors.rfind("dictumix-quotes: kept "));
  int kept = 0;
  int found = 0;
  ASSERT_EQ(std::sscanf(summary.c_str(), "dictumix-quotes: kept %d of %d", &kept, &found), 2) << summary;
  EXPECT_GE(kept * 10, found * 9) << summary;

  const std::string quotes = ReadFile("quotes.txt");
  int records = 0;
  for (std::size_t at = quotes.find("\r\n"); at != std::string::npos; at = quotes.find("\r\n", at + 2)) ++records;
  ASSERT_EQ(records, kept);
  // Exported and imported again, it comes back byte for byte.
  const auto exported = RunQuotes({"export", "quotes.txt"});
  ASSERT_EQ(exported.exitStatus, 0) << exported.errors;
  ASSERT_EQ(RunQuotes({"import", "-o", "again.txt"}, exported.output).exitStatus, 0);
  EXPECT_TRUE(ReadFile("again.txt") == quotes);

  // Nine in ten quotations of the source are kept word for word: each kept
  // record, exported, holds the words of a source quotation, in order.
  const auto sourceWords = WordsOfFortunes(ReadFile(source));
  const auto keptWords = WordsOfFortunes(exported.output);
  ASSERT_EQ(static_cast<int>(sourceWords.size()), found);
  ASSERT_EQ(static_cast<int>(keptWords.size()), kept);
  int wordForWord = 0;
  std::size_t next = 0;  // the first source quotation not yet passed
  for (const auto& words : keptWords) {
    for (std::size_t at = next; at < sourceWords.size(); ++at) {
      if (sourceWords[at] == words) {
        ++wordForWord;
        next = at + 1;
        break;
      }
    }
  }
  EXPECT_GE(wordForWord * 10, found * 9) << wordForWord << " of " << found << " word for word";

  WriteFile("show.cfg", "Fortunes\r\nmin\r\nshow.ans\r\nshow.asc\r\nquotes.txt\r\n\r\n\r\nEvery record\r\n");
  for (int record = 1; record <= records; ++record) {
    WriteFile("quote1.num", std::to_string(record) + "\r\n");
    const auto shown = RunDictumix({"show.cfg"});
    ASSERT_EQ(shown.exitStatus, 0) << "record " << record;
    ASSERT_EQ(shown.output.find(" in module "), std::string::npos) << "record " << record << ": " << shown.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FortunesMinTest, ::testing::Values("fortunes", "literature", "riddles"));

}  // namespace
}  // namespace dictumix::quotes
