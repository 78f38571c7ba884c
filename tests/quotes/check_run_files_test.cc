// The run's files judged together before a run opens them.
#include "quotes/check_run_files.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/same_file_cases.h"
#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::ScratchDirectory;

// The pairs are asked in the run's order: the file opened first, then the
// one opened after it.
TEST(SameFileForARunTest, JudgesAsTheRunsFileTable) {
  ScratchDirectory directory;
  for (const dictumix::testing::SameFileCase& c : dictumix::testing::LayOutSameFileCases(directory.Path())) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SameFileForARun(LookAt(c.first), LookAt(c.second)), c.same);
  }
}

}  // namespace
}  // namespace dictumix::quotes
