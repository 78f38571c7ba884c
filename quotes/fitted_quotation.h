#ifndef DICTUMIX_QUOTES_FITTED_QUOTATION_H_
#define DICTUMIX_QUOTES_FITTED_QUOTATION_H_

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "inputs/frame_geometry.h"

namespace dictumix::quotes {

// The frame's room: quotation lines, their number and the attribution. A
// line of kQuotationWidth reaches the frame's right border; a paragraph that
// import fills anew gets lines of kFilledWidth, one blank before it.
inline constexpr int kQuotationWidth = kWidestFramedText;
inline constexpr int kFilledWidth = kFrameTextWidth;
inline constexpr int kQuotationLines = kFrameQuotationLines;
inline constexpr int kAttributionWidth = kFrameTextWidth;

// How fitting changed a quotation's line breaks.
enum class LineChange {
  kNone,      // every line as it stands in the source
  kWrapped,   // a paragraph with a line too long for the frame filled anew
  kReflowed,  // the whole quotation filled anew as one paragraph
};

// A quotation made to fit the frame, in code page 437: what a record of
// the quote file holds.
struct FittedQuotation {
  // The six quotation fields of its record: its 0 to 6 lines of at most 76
  // bytes, then empty ones.
  std::array<std::string, kQuotationLines> lines;
  std::size_t lineCount = 0;       // how many of them it has
  std::string attribution;         // at most 75 bytes, empty for none
  int attributionWidthBefore = 0;  // the attribution's width before shortening, 0 when not shortened
  LineChange lineChange = LineChange::kNone;  // what became of its line breaks
  int sourceLines = 0;             // the number of lines it had before they were changed

  // Its lines.
  std::span<const std::string> Lines() const { return std::span(lines).first(lineCount); }
  // Makes `source` its lines, the fields after them empty, whatever they
  // held before. False, nothing changed, for more than kQuotationLines.
  [[nodiscard]] bool SetLines(std::span<const std::string> source);
};

// Appends the record of `quotation` to `out`: its six quotation fields (the
// missing ones empty) and its attribution, separated by the byte 254, then
// CR LF. Always seven fields.
void AppendQuoteRecord(const FittedQuotation& quotation, std::string& out);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_FITTED_QUOTATION_H_
