// The usage end, run through the built program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

// The exact bytes expected, compared whole, so a missing blank line or a bare LF in place of CR LF
// fails the test.
const char kBanner[] =
    "\r\n"
    "DICTUMIX.EXE  version 1.0\r\n"
    "Free software: a framed quotation for screens and BBS use.\r\n"
    "\r\n"
    "\r\n"
    "Usage:\r\n"
    "\r\n"
    "dictumix config_filename\r\n"
    "\r\n"
    "     config_filename is the name of the configuration file.\r\n"
    "\r\n";

// The iterator gives names in no set order, which does no harm while the caller expects a single
// name; a longer expected list would need sorting first.
std::vector<std::string> DirectoryEntries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
};

TEST(UsageTest, NoWordPrintsTheBannerAndTouchesNoFile) {
  static const UsageCase kCases[] = {
      {"no argument", {}},
      {"blanks and tabs", {"  ", "\t", " \t "}},
      {"empty argument", {""}},
      {"--help", {"--help"}},
      {"-h", {"-h"}},
  };
  for (const UsageCase& c : kCases) {
    ScratchDirectory directory;
    // The counter file is laid down beforehand so that a run that went on to rotate the quotation
    // would show as a changed number, and any file it created as a second name.
    WriteFile("quote1.num", " 3 \r\n");
    RunResult result = RunDictumix(c.arguments);
    EXPECT_EQ(result.exitStatus, 0) << c.name;
    EXPECT_EQ(Escaped(result.output), Escaped(kBanner)) << c.name;
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"quote1.num"}) << c.name;
    EXPECT_EQ(ReadFile("quote1.num"), " 3 \r\n") << c.name;
  }
}

TEST(UsageTest, VersionPrintsTheVersionLine) {
  ScratchDirectory directory;
  RunResult result = RunDictumix({"--version"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, "DICTUMIX.EXE  version 1.0\r\n");
}

TEST(UsageTest, HelpWithAnotherWordIsAConfigurationFileName) {
  ScratchDirectory directory;
  // Two words no longer match the help request, and the empty directory has no file of that name,
  // hence status 53. Only the text before the address is compared.
  RunResult result = RunDictumix({"--help", "extra"});
  EXPECT_EQ(result.exitStatus, 53);
  EXPECT_NE(result.output.find("File not found in module DICTUM10 at address "),
            std::string::npos)
      << Escaped(result.output);
}

}  // namespace
}  // namespace dictumix::testing
