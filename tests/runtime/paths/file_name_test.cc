// The name rule: what no file name may hold.
#include "runtime/paths/file_name.h"

#include <gtest/gtest.h>

#include "runtime/errors/run_time_error.h"
#include "tests/support/raised_failure.h"

namespace dictumix {
namespace {

using testing::FailureOf;

TEST(FileNameTest, CheckedNameRefusesWhatNoFileNameMayHold) {  constexpr FailureLocation kWhere{segment::kFiles, 0x0010};
  EXPECT_EQ(FailureOf([&] { CheckedName(Text(), kWhere); }), 52);
  EXPECT_EQ(CheckedName(Text("C:drive.txt"), kWhere), "C:drive.txt");
  EXPECT_EQ(FailureOf([&] { CheckedName(Text("C::x"), kWhere); }), 64);
}

}  // namespace
}  // namespace dictumix
