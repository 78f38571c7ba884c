/*
 * Covers what a RunTimeError carries: number, location and an optional diagnostic shared between
 * copies. DiagnosticOf turns it into something to tell even when no diagnostic is there.
 */
#include "runtime/errors/run_time_error.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace dictumix {
namespace {

TEST(RunTimeErrorTest, CopiesShareTheDiagnosticAndAComposingThatFailsLeavesNone) {
  const RunTimeError error(53, {0x1100, 0x0010}, Diagnostic{"x", 0, "y", "z"});
  const RunTimeError copy = error;
  ASSERT_NE(copy.Detail(), nullptr);
  // Compares pointers, not contents: the copy refers to the same Diagnostic object.
  EXPECT_EQ(copy.Detail(), error.Detail());
  EXPECT_EQ(copy.Detail()->subject, "x");
  // With calls the function to compose the diagnostic. When that throws, here for lack of memory,
  // the exception is swallowed and the failure keeps its number and location.
  const RunTimeError failed = RunTimeError::With(53, {0x1100, 0x0010}, []() -> Diagnostic { throw std::bad_alloc(); });
  EXPECT_EQ(failed.Number(), 53);
  EXPECT_EQ(failed.Detail(), nullptr);
  EXPECT_EQ(DiagnosticOf(failed).subject, "address 1100:0010");
}

TEST(RunTimeErrorTest, TellsItsNumberLocationAndDiagnostic) {
  const RunTimeError raised = RunTimeError::With(55, {0x1100, 0x00A0}, [] {
    return Diagnostic{.subject = "bulletin.asc", .line = 7, .what = "is the quote file"};
  });
  EXPECT_EQ(raised.Number(), 55);
  EXPECT_EQ(raised.Where().segment, 0x1100);
  EXPECT_EQ(raised.Where().offset, 0x00A0);
  EXPECT_STREQ(raised.what(), "File already open");
  const Diagnostic told = DiagnosticOf(raised);
  EXPECT_EQ(told.subject, "bulletin.asc");
  EXPECT_EQ(told.line, 7);
  EXPECT_EQ(told.what, "is the quote file");

  // Without a diagnostic the address serves as the subject and the message of the number as the
  // text.
  const Diagnostic bare = DiagnosticOf(RunTimeError(61, {0x1100, 0x0F0E}));
  EXPECT_EQ(bare.subject, "address 1100:0F0E");
  EXPECT_EQ(bare.line, 0);
  EXPECT_EQ(bare.what, "Disk full");
  EXPECT_EQ(bare.reason, "");
}

TEST(RunTimeErrorTest, AnAddressIsFourUpperCaseHexDigitsEachSide) {
  struct AddressCase {
    FailureLocation where;
    const char* shown;
  };
  static const AddressCase kCases[] = {
      {{0x0000, 0x0000}, "0000:0000"},
      {{0x0001, 0x0020}, "0001:0020"},
      {{0xABCD, 0xEF09}, "ABCD:EF09"},
      {{0xFFFF, 0xFFFF}, "FFFF:FFFF"},
  };
  for (const AddressCase& c : kCases) {
    // Starts with text in the string to show that AppendAddress adds to it and does not replace
    // it.
    std::string out = "at ";
    AppendAddress(out, c.where);
    EXPECT_EQ(out, std::string("at ") + c.shown);
  }
}

}  // namespace
}  // namespace dictumix
