// Full names: names made absolute and resolved as far as they exist.
#include "runtime/paths/full_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "runtime/errors/run_time_error.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::WriteFile;

class FullNameTest : public ::testing::Test {
 protected:
  FullNameTest() {
    char resolved[PATH_MAX];
    if (realpath(scratch.Path().c_str(), resolved) != nullptr) root = resolved;
  }

  testing::ScratchDirectory scratch;
  std::string root;  // the scratch directory as a full path
};

// Full paths of names that exist, names that do not, and names whose
// ".." steps go back over a directory that does not exist: a step back
// over a missing directory is taken out by its name, after the existing
// part is resolved.
TEST_F(FullNameTest, FullNameResolvesWhatExistsAndNormalisesTheRest) {
  ASSERT_EQ(mkdir("real", 0755), 0);
  ASSERT_EQ(symlink("real", "linked"), 0);
  WriteFile("real/file", "x");
  struct FullNameCase {
    const char* name;
    const char* fullName;  // under the scratch directory
    bool missing;          // the name reaches no file
  };
  static const FullNameCase kCases[] = {
      {"real/file", "/real/file", false},
      {"linked/file", "/real/file", false},
      {"linked/../real/./file", "/real/file", false},
      {"real/missing", "/real/missing", true},
      {"linked/missing", "/real/missing", true},
      {"real//./missing", "/real/missing", true},
      {"nodir/x", "/nodir/x", true},
      {"nodir/../x", "/x", true},
      {"nodir/sub/../../x", "/x", true},
      {"linked/nodir/../x", "/real/x", true},
      // After a missing step the rest is taken by its name alone.
      {"real/nodir/../../linked/x", "/linked/x", true},
      {"nodir/..", "/", true},
  };
  for (const FullNameCase& c : kCases) {
    const std::string absolute = AbsoluteName(c.name);
    EXPECT_EQ(absolute, scratch.Path() + "/" + c.name);
    const std::string expected = root + c.fullName;
    EXPECT_EQ(FullName(absolute), expected) << c.name;
    if (c.missing) {
      EXPECT_EQ(FullName(absolute, /*missing=*/true), expected) << c.name << ", known missing";
    }
  }
  EXPECT_EQ(FullName("relative/name"), "relative/name");
}

}  // namespace
}  // namespace dictumix
