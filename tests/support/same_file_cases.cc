/*
 * Builds a small tree of files and links, and a table that pairs names in it with whether both
 * mean one file.
 */
#include "tests/support/same_file_cases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace dictumix::testing {

std::vector<SameFileCase> LayOutSameFileCases(const std::string& directory) {
  WriteFile("a.txt", "x");
  WriteFile("b.txt", "x");
  EXPECT_EQ(mkdir("sub", 0755), 0);
  EXPECT_EQ(symlink("a.txt", "link.txt"), 0);
  EXPECT_EQ(link("a.txt", "hard.txt"), 0);
  // hard.txt shares only the file itself with a.txt, so comparing paths cannot match them, while
  // the equal bytes of a.txt and b.txt rule out comparing contents. The path through nodir fails
  // in the system's own lookup, as nodir does not exist, yet counts as a.txt.
  return {
      {"one name", "a.txt", "a.txt", true},
      {"another path", "a.txt", "./a.txt", true},
      {"a symbolic link", "a.txt", "link.txt", true},
      {"a symbolic link opened first", "link.txt", "a.txt", true},
      {"a hard link", "hard.txt", "a.txt", true},
      {"a full path through ..", "a.txt", directory + "/sub/../a.txt", true},
      {"an existing file by a path through a missing directory", "a.txt", "nodir/../a.txt", true},
      {"a missing name by two paths", "new.txt", "./new.txt", true},
      {"a missing name through ..", "new.txt", "sub/../new.txt", true},
      {"a missing name in another directory", "new.txt", "sub/new.txt", false},
      {"two missing names", "new.txt", "other.txt", false},
      {"another case", "a.txt", "A.txt", false},
      {"two files of equal bytes", "a.txt", "b.txt", false},
      {"a file and a missing name", "a.txt", "new.txt", false},
      {"a file about to be made and an existing one", "new.txt", "a.txt", false},
  };
}

}  // namespace dictumix::testing
