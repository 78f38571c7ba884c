/*
 * Compares the whole text FailureReport gives for a failure, line ends included.
 */
#include "runtime/errors/failure_report.h"

#include <gtest/gtest.h>

namespace dictumix {
namespace {

TEST(FailureReportTest, HasTheFixedFormAndMessages) {
  struct ReportCase {
    int number;
    FailureLocation where;
    const char* report;
  };
  // Segment and offset are padded to four upper-case hex digits, so 0x0001 and 0x0002 show as
  // 0001:0002. Number 99 has no message and takes the general one.
  static const ReportCase kCases[] = {
      {5, {0x3000, 0x00AB}, "\r\nIllegal function call in module DICTUM10 at address 3000:00AB\r\n"},
      {53, {0x1100, 0x0001}, "\r\nFile not found in module DICTUM10 at address 1100:0001\r\n"},
      {76, {0xFFFF, 0x0000}, "\r\nPath not found in module DICTUM10 at address FFFF:0000\r\n"},
      {75, {0x1100, 0x0F0E}, "\r\nPath/File access error in module DICTUM10 at address 1100:0F0E\r\n"},
      {99, {0x0001, 0x0002}, "\r\nUnprintable error in module DICTUM10 at address 0001:0002\r\n"},
  };
  for (const ReportCase& c : kCases) {
    EXPECT_EQ(FailureReport(RunTimeError(c.number, c.where)), c.report) << c.number;
  }
}

}  // namespace
}  // namespace dictumix
