/*
 * Checks ExtractField, which returns the nth field of a delimited record, counting from 1. A table
 * of small records covers the edge cases: missing, empty and out-of-range fields, and delimiters
 * of zero, one and two bytes. A second test uses a record of 32766 bytes and takes the delimiter
 * and the attribution's field number from the constants of the code under test.
 */
#include "inputs/quote_record.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;

// One row of the table: field `n` of `record`, split at `delimiter`, must equal `expected`. An
// empty `expected` stands both for a field that is there but empty and for one that does not
// exist, as the result does not tell them apart.
struct FieldCase {
  const char* name;
  std::string record;
  std::string delimiter;
  int n;
  std::string expected;
};

const std::string kMark = "\xFE";

TEST(ExtractFieldTest, TakesTheFieldBetweenDelimiters) {
  // The literals are split after each \xFE because a hex escape takes in every hex digit that
  // follows: "\xFE2" would be read as one escape too large for a char.
  const std::string nine = "1\xFE" "2\xFE" "3\xFE" "4\xFE" "5\xFE" "6\xFE" "7\xFE" "8\xFE" "9\xFE" "10";
  // An absent delimiter leaves the whole record as field 1, but an empty delimiter gives an empty
  // field 1. Matches are taken from the left: in "a:::b" the "::" at offsets 1 and 2 is used up,
  // so field 2 starts at offset 3 and is ":b".
  const FieldCase cases[] = {
      {"no delimiter, field 1 is the whole record", "Know thyself.", kMark, 1, "Know thyself."},
      {"no delimiter, field 2 is empty", "Know thyself.", kMark, 2, ""},
      {"no delimiter, field 7 is empty", "Know thyself.", kMark, 7, ""},
      {"A 254 B, field 1", "A\xFE" "B", kMark, 1, "A"},
      {"A 254 B, field 2", "A\xFE" "B", kMark, 2, "B"},
      {"A 254 B, field 3", "A\xFE" "B", kMark, 3, ""},
      {"six delimiters then X, field 1", "\xFE\xFE\xFE\xFE\xFE\xFE" "X", kMark, 1, ""},
      {"six delimiters then X, field 6", "\xFE\xFE\xFE\xFE\xFE\xFE" "X", kMark, 6, ""},
      {"six delimiters then X, field 7", "\xFE\xFE\xFE\xFE\xFE\xFE" "X", kMark, 7, "X"},
      {"six delimiters then X, field 8", "\xFE\xFE\xFE\xFE\xFE\xFE" "X", kMark, 8, ""},
      {"nine delimiters, field 7 ends at the seventh", nine, kMark, 7, "7"},
      {"nine delimiters, field 10 is the last", nine, kMark, 10, "10"},
      {"nine delimiters, field 11 is missing", nine, kMark, 11, ""},
      {"adjacent delimiters, the field between", "A\xFE\xFE" "B", kMark, 2, ""},
      {"adjacent delimiters, the field after", "A\xFE\xFE" "B", kMark, 3, "B"},
      {"trailing delimiter, the field before", "A\xFE", kMark, 1, "A"},
      {"trailing delimiter, the field after", "A\xFE", kMark, 2, ""},
      {"leading delimiter, field 1 is empty", "\xFE" "B", kMark, 1, ""},
      {"leading delimiter, field 2", "\xFE" "B", kMark, 2, "B"},
      {"empty record, field 1", "", kMark, 1, ""},
      {"empty record, field 7", "", kMark, 7, ""},
      {"single byte Q", "Q", kMark, 1, "Q"},
      {"single byte field at the very end", "AB\xFE" "C", kMark, 2, "C"},
      {"blanks are kept", "\xFE  \xFE" "x", kMark, 2, "  "},
      {"other high bytes are no delimiter", "\xFD\xFF\xFE" "a", kMark, 1, "\xFD\xFF"},
      {"field 0", "A\xFE" "B", kMark, 0, ""},
      {"field -1", "A\xFE" "B", kMark, -1, ""},
      {"two-byte delimiter, field 1", "a::b:c::d", "::", 1, "a"},
      {"two-byte delimiter, half a delimiter stays in the field", "a::b:c::d", "::", 2, "b:c"},
      {"two-byte delimiter, last field", "a::b:c::d", "::", 3, "d"},
      {"two-byte delimiter, matches do not overlap", "a:::b", "::", 2, ":b"},
      {"empty delimiter", "A\xFE" "B", "", 1, ""},
  };
  for (const FieldCase& c : cases) {
    const Text record(c.record);
    const Text delimiter(c.delimiter);
    EXPECT_EQ(Escaped(ExtractField(record, delimiter, c.n).Bytes()), Escaped(c.expected)) << c.name;
    EXPECT_EQ(record, Text(c.record)) << c.name << ": the record must stay unchanged";
  }
}

TEST(ExtractFieldTest, TakesLongFieldsWholeFromTheLongestRecord) {
  // Six short fields and an attribution that runs to the longest line a
  // quote file can hold.
  const std::string head = "a\xFE" "b\xFE" "c\xFE" "d\xFE" "e\xFE" "f\xFE";
  // The head is 12 bytes, six letters and six delimiters, so the tail gets 32754.
  const std::string tail(static_cast<std::size_t>(32766) - head.size(), 'z');
  const Text record(head + tail);
  const Text delimiter = Text::FromByte(kFieldDelimiter);
  // The tail follows the sixth delimiter, so this holds only while kAttributionField is 7 and
  // kFieldDelimiter is byte 0xFE.
  EXPECT_EQ(ExtractField(record, delimiter, kAttributionField), Text(tail));
  EXPECT_EQ(ExtractField(record, delimiter, 6), Text("f"));
  // Six delimiters make seven fields, so field 8 is past the end.
  EXPECT_EQ(ExtractField(record, delimiter, 8), Text());
}

}  // namespace
}  // namespace dictumix
