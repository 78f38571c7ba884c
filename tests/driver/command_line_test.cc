/*
 * Checks the two steps between program arguments and command-line words. CommandTail joins the
 * arguments into one text, and SplitCommandLine cuts such a text into words, up to a limit. The
 * tables give plain strings, which are turned into Text for the comparison.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dictumix {
namespace {

struct SplitCase {
  const char* name;
  std::string tail;
  std::vector<std::string> words;
};

TEST(SplitCommandLineTest, SplitsAtBlanksAndTabsUpToTheLimit) {
  static const SplitCase kCases[] = {
      {"empty", "", {}},
      {"blanks and tabs only", " \t  \t", {}},
      {"name between blanks", "  cfg.txt  ", {"cfg.txt"}},
      {"case is kept", "Cfg.TXT", {"Cfg.TXT"}},
      {"five words keep three", "a b c d e", {"a", "b", "c"}},
      {"tab separates, leading tab skipped", "\tx\ty", {"x", "y"}},
      {"runs of separators count once", "x \t \t y", {"x", "y"}},
      {"no quoting", "\"my file\"", {"\"my", "file\""}},
      {"other bytes are word bytes", "C:\\dir\\q.cfg 12.5 \x80\xFE\xFF",
       {"C:\\dir\\q.cfg", "12.5", "\x80\xFE\xFF"}},
      {"control bytes are word bytes", "a\x01" "b\x1B", {"a\x01" "b\x1B"}},
      {"the last word is stored whole", "one two threeeeeeeeee four",
       {"one", "two", "threeeeeeeeee"}},
  };
  for (const SplitCase& c : kCases) {
    // Starts at -1, so a call that leaves the count unset fails even in the rows that expect 0
    // words.
    std::int16_t count = -1;
    std::array<Text, 11> words;
    const std::int16_t limit = 3;
    SplitCommandLine(count, words, limit, Text(c.tail));
    ASSERT_EQ(count, static_cast<std::int16_t>(c.words.size())) << c.name;
    // Words are stored from entry 1. Entry 0 and the entries past the count must stay empty, so
    // the row with five words also shows that nothing lands in entries 4 and 5.
    for (std::size_t i = 0; i < words.size(); ++i) {
      Text expected = i >= 1 && i <= c.words.size() ? Text(c.words[i - 1]) : Text();
      EXPECT_EQ(words[i], expected) << c.name << ", entry " << i;
    }
  }
}

TEST(SplitCommandLineTest, LimitOfOneStopsAtTheSecondWord) {
  std::int16_t count = 0;
  std::array<Text, 11> words;
  const std::int16_t limit = 1;
  SplitCommandLine(count, words, limit, Text("first second"));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(words[1], Text("first"));
  EXPECT_TRUE(words[2].Empty());
}

struct TailCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string tail;
};

TEST(CommandTailTest, JoinsArgumentsWithSingleBlanks) {
  // Leading blanks go after the joining: the arguments "" and "x" make " x", which ends as "x".
  static const TailCase kCases[] = {
      {"no argument", {}, ""},
      {"one", {"cfg.txt"}, "cfg.txt"},
      {"several", {"a", "b c", "d"}, "a b c d"},
      {"leading blanks go, a leading tab stays", {"  \tx"}, "\tx"},
      {"trailing blanks stay", {"x  "}, "x  "},
      {"ends before a carriage return", {"a\rb", "c"}, "a"},
      {"empty arguments still add their blank", {"", "x"}, "x"},
  };
  for (const TailCase& c : kCases) {
    EXPECT_EQ(CommandTail(c.arguments), Text(c.tail)) << c.name;
  }
}

}  // namespace
}  // namespace dictumix
