/*
 * Checks that a path is split by text alone into the directory to work in and the name within it.
 */
#include "runtime/base/directory_part.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace dictumix {
namespace {

struct PartsCase {
  const char* label;
  std::string_view path;
  std::string directory;
  std::string_view step;
};

// A name without a separator belongs to ".", and the root keeps its slash where other directories
// lose theirs. A path ending in a separator has an empty last step.
TEST(DirectoryPartTest, SplitsANameAtItsLastSeparator) {
  const PartsCase cases[] = {
      {"plain name", "quote1.num", ".", "quote1.num"},
      {"relative", "bbs/bulletin.ans", "bbs", "bulletin.ans"},
      {"absolute", "/tmp/bbs/bulletin.ans", "/tmp/bbs", "bulletin.ans"},
      {"at the root", "/bulletin.ans", "/", "bulletin.ans"},
      {"the root itself", "/", "/", ""},
      {"trailing separator", "bbs/", "bbs", ""},
      {"dot steps kept", "./a/../b", "./a/..", "b"},
  };
  for (const PartsCase& c : cases) {
    EXPECT_EQ(DirectoryPart(c.path), c.directory) << c.label;
    EXPECT_EQ(LastStep(c.path), c.step) << c.label;
  }
}

}  // namespace
}  // namespace dictumix
