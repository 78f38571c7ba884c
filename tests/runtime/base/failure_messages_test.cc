#include "runtime/base/failure_messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace dictumix {
namespace {

// The failure numbers a run can end with, as users and scripts see them in
// exit statuses. (The manual's list of them and their messages is checked
// against the table by the packaging test.)
constexpr int kFailureNumbers[] = {5, 6, 13, 14, 24, 25, 27, 52, 53, 54, 55,
                                   57, 61, 62, 64, 67, 68, 70, 71, 72, 75, 76};

TEST(FailureMessagesTest, EveryFailureNumberHasAMessageOfItsOwn) {
  std::set<std::string> seen;
  for (const int number : kFailureNumbers) {
    const std::string message = FailureMessage(number);
    EXPECT_NE(message, "Unprintable error") << number;
    EXPECT_TRUE(seen.insert(message).second) << number << " shares \"" << message << "\"";
  }
  EXPECT_STREQ(FailureMessage(failure::kIllegalFunctionCall), "Illegal function call");
  EXPECT_STREQ(FailureMessage(failure::kAccessError), "Path/File access error");
  EXPECT_STREQ(FailureMessage(failure::kPathNotFound), "Path not found");
}

TEST(FailureMessagesTest, ANumberWithoutAMessageIsUnprintable) {
  for (const int number : {0, 1, 4, 7, 56, 77, 255, -5}) {
    EXPECT_STREQ(FailureMessage(number), "Unprintable error") << number;
  }
}

}  // namespace
}  // namespace dictumix
