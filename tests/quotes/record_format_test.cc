/*
 * Checks the exact bytes AppendQuoteRecord writes for quotations of two, no and six lines.
 */
#include "quotes/record_format.h"

#include <gtest/gtest.h>

#include <string>

namespace dictumix::quotes {
namespace {

// Six \xFE bytes part the seven fields: two lines leave four empty ones before the attribution.
// Sharing one string shows that records are appended.
TEST(RecordFormatTest, AlwaysSevenFieldsAndCrLf) {
  std::string out;
  AppendQuoteRecord(FittedQuotation{.lines = {"line one", "line two"}, .lineCount = 2, .attribution = "who"}, out);
  AppendQuoteRecord(FittedQuotation{.lines = {}, .lineCount = 0, .attribution = ""}, out);
  AppendQuoteRecord(FittedQuotation{.lines = {"1", "2", "3", "4", "5", "6"}, .lineCount = 6, .attribution = ""}, out);
  EXPECT_EQ(out,
            "line one\xFEline two\xFE\xFE\xFE\xFE\xFEwho\r\n"
            "\xFE\xFE\xFE\xFE\xFE\xFE\r\n"
            "1\xFE" "2\xFE" "3\xFE" "4\xFE" "5\xFE" "6\xFE\r\n");
}

}  // namespace
}  // namespace dictumix::quotes
