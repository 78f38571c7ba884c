#include "quotes/cp437_conversion.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "inputs/quote_record.h"
#include "runtime/base/cp437.h"

namespace dictumix::quotes {

namespace {

// A character and the bytes that stand for it. The form is already in code page 437, so it is
// appended without further conversion, and it may be empty.
struct NearestForm {
  char32_t character;
  std::string_view form;
};

// Typographic characters, signs and letters the code page lacks, with their
// usual spelling in it, in ascending order of the character. Greek beta and
// the German sharp s share byte 225, which code page 437 fonts draw alike;
// a check mark is the square-root sign.
constexpr NearestForm kNearestForms[] = {
    {0x00A0, " "},    {0x00A9, "(c)"},  {0x00AD, ""},     {0x00AE, "(R)"},  {0x00B3, "3"},
    {0x00B4, "'"},    {0x00B9, "1"},    {0x00BE, "3/4"},  {0x00C0, "A"},    {0x00C1, "A"},
    {0x00C2, "A"},    {0x00C3, "A"},    {0x00C8, "E"},    {0x00CA, "E"},    {0x00CB, "E"},
    {0x00CC, "I"},    {0x00CD, "I"},    {0x00CE, "I"},    {0x00CF, "I"},    {0x00D0, "D"},
    {0x00D2, "O"},    {0x00D3, "O"},    {0x00D4, "O"},    {0x00D5, "O"},    {0x00D7, "x"},
    {0x00D8, "O"},    {0x00D9, "U"},    {0x00DA, "U"},    {0x00DB, "U"},    {0x00DD, "Y"},
    {0x00DE, "Th"},   {0x00E3, "a"},    {0x00F0, "d"},    {0x00F5, "o"},    {0x00F8, "o"},
    {0x00FD, "y"},    {0x00FE, "th"},   {0x0152, "OE"},   {0x0153, "oe"},   {0x0160, "S"},
    {0x0161, "s"},    {0x0178, "Y"},    {0x017D, "Z"},    {0x017E, "z"},    {0x02BC, "'"},
    {0x02C6, "^"},    {0x02DC, "~"},    {0x03B2, "\xE1"}, {0x03BC, "\xE6"}, {0x2002, " "},
    {0x2003, " "},    {0x2004, " "},    {0x2005, " "},    {0x2006, " "},    {0x2007, " "},
    {0x2008, " "},    {0x2009, " "},    {0x200A, " "},    {0x200B, ""},     {0x200C, ""},
    {0x200D, ""},     {0x2010, "-"},    {0x2011, "-"},    {0x2012, "-"},    {0x2013, "-"},
    {0x2014, "-"},    {0x2015, "-"},    {0x2018, "'"},    {0x2019, "'"},    {0x201A, "'"},
    {0x201B, "'"},    {0x201C, "\""},   {0x201D, "\""},   {0x201E, "\""},   {0x201F, "\""},
    {0x2022, "\xF9"}, {0x2026, "..."},  {0x202F, " "},    {0x2032, "'"},    {0x2033, "\""},
    {0x2039, "<"},    {0x203A, ">"},    {0x2044, "/"},    {0x205F, " "},    {0x2060, ""},
    {0x20AC, "EUR"},  {0x2122, "(TM)"}, {0x2126, "\xEA"}, {0x2190, "<-"},   {0x2192, "->"},
    {0x2194, "<->"},  {0x21D2, "=>"},   {0x2211, "\xE4"}, {0x2212, "-"},    {0x2260, "!="},
    {0x2713, "\xFB"}, {0x2714, "\xFB"}, {0x2717, "x"},    {0x2718, "x"},    {0xFEFF, ""},
};
// The binary search below would miss a row out of order; this makes such a row fail to compile.
static_assert(std::ranges::is_sorted(kNearestForms, {}, &NearestForm::character));

// The code page's own bytes for the characters it shows, sorted by character.
std::array<std::pair<char32_t, unsigned char>, 221> OwnBytes() {
  // Bytes 32 to 253 are 222 values; without 127 they fill the 221 places exactly. A change of the
  // loop's range must change this size too.
  std::array<std::pair<char32_t, unsigned char>, 221> table{};
  std::size_t n = 0;
  for (int byte = 32; byte <= 253; ++byte) {
    if (byte == 127) continue;
    table[n++] = {Cp437CodePoint(static_cast<unsigned char>(byte)), static_cast<unsigned char>(byte)};
  }
  // Pairs compare by character first, which is the order the search below needs.
  std::sort(table.begin(), table.end());
  return table;
}

// True for the characters of kNearestForms whose form is their
// typographic equivalent rather than a respelling: spaces, invisible format
// characters, quotes, apostrophes and primes, dashes and the minus sign,
// the ellipsis.
bool Typographic(char32_t c) {
  return c == 0x00A0 || c == 0x00AD || c == 0x00B4 || c == 0x02BC || (c >= 0x2002 && c <= 0x2015) ||
         (c >= 0x2018 && c <= 0x201F) || c == 0x2026 || c == 0x202F || c == 0x2032 || c == 0x2033 || c == 0x2039 ||
         c == 0x203A || c == 0x205F || c == 0x2060 || c == 0x2212 || c == 0xFEFF;
}

}  // namespace

Cp437Outcome AppendCp437Form(char32_t character, std::string& out) {
  if (character < 0x20 || (character >= 0x7F && character <= 0x9F)) return Cp437Outcome::kControl;
  static const char32_t kDelimiterCharacter = Cp437CodePoint(kFieldDelimiter);
  if (character == kDelimiterCharacter) return Cp437Outcome::kDelimiter;
  if (character < 0x7F) {
    out.push_back(static_cast<char>(character));
    return Cp437Outcome::kConverted;
  }
  static const auto kOwn = OwnBytes();
  const auto own = std::lower_bound(kOwn.begin(), kOwn.end(), std::pair<char32_t, unsigned char>{character, 0});
  if (own != kOwn.end() && own->first == character) {
    out.push_back(static_cast<char>(own->second));
    return Cp437Outcome::kConverted;
  }
  const auto near = std::lower_bound(std::begin(kNearestForms), std::end(kNearestForms), character,
                                     [](const NearestForm& f, char32_t c) { return f.character < c; });
  if (near != std::end(kNearestForms) && near->character == character) {
    out.append(near->form);
    return Typographic(character) ? Cp437Outcome::kConverted : Cp437Outcome::kRespelled;
  }
  return Cp437Outcome::kNoForm;
}

}  // namespace dictumix::quotes
