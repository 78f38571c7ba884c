// User and group names from the account files, as the messages that name
// a file's owner give them.
#include "runtime/base/account_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::ScratchDirectory;
using testing::WriteFile;

// An account file with the lines a real one holds, and some it may hold
// after a hand edit: a comment, an empty line, a line with too few fields,
// a number that is no number, no line end at the end.
constexpr char kAccounts[] =
    "root:x:0:0:root:/root:/bin/bash\n"
    "# a comment\n"
    "\n"
    "broken:x\n"
    "bad:x:12a:0::/:/bin/sh\n"
    ":x:77:77::/:/bin/sh\n"
    "bbs:x:1001:1001:Board:/srv/bbs:/bin/sh\n"
    "alias:x:1001:1001::/:/bin/sh\n"
    "last:x:4294967294:100";

TEST(AccountNamesTest, NamesAndNumbersFromAnAccountFile) {
  ScratchDirectory directory;
  WriteFile("passwd", kAccounts);
  struct NameCase {
    unsigned id;
    std::optional<std::string> name;
  };
  const NameCase kNames[] = {
      {0, "root"}, {1001, "bbs"},  // the first of two names for one number
      {4294967294u, "last"}, {12, std::nullopt}, {77, std::nullopt}, {5, std::nullopt},
  };
  for (const NameCase& c : kNames) {
    EXPECT_EQ(NameInAccountFile("passwd", c.id), c.name) << c.id;
  }
  struct IdCase {
    const char* name;
    std::optional<unsigned> id;
  };
  const IdCase kIds[] = {
      {"root", 0u}, {"alias", 1001u}, {"last", 4294967294u}, {"bad", std::nullopt},
      {"broken", std::nullopt}, {"", std::nullopt}, {"roo", std::nullopt}, {"# a comment", std::nullopt},
  };
  for (const IdCase& c : kIds) {
    EXPECT_EQ(IdInAccountFile("passwd", c.name), c.id) << c.name;
  }
  EXPECT_EQ(NameInAccountFile("missing", 0), std::nullopt);
}

// The system's own files: root is there, an unknown number goes by its
// number, and a group is also taken by its number.
TEST(AccountNamesTest, TheSystemsAccounts) {
  EXPECT_EQ(UserName(0), "root");
  EXPECT_EQ(GroupName(0), "root");
  EXPECT_EQ(UserName(3999999), "3999999");
  EXPECT_EQ(GroupName(3999999), "3999999");
  EXPECT_EQ(GroupId("root"), std::optional<gid_t>(0));
  EXPECT_EQ(GroupId("3999999"), std::optional<gid_t>(3999999));
  EXPECT_EQ(GroupId("no such group here"), std::nullopt);
}

}  // namespace
}  // namespace dictumix
