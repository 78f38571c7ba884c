#ifndef DICTUMIX_INPUTS_FRAME_GEOMETRY_H_
#define DICTUMIX_INPUTS_FRAME_GEOMETRY_H_

namespace dictumix {

// The one definition of the bulletin's frame, for the run and for
// dictumix-quotes alike: whatever judges, fits or draws a text against the
// frame takes its numbers from here.

// Every line of the box, borders included.
inline constexpr int kFrameWidth = 79;
// Inside the border, one blank on either side: the header and the attribution.
inline constexpr int kFrameTextWidth = kFrameWidth - 4;
// A subtitle or quotation line may take the blank before the right border.
inline constexpr int kWidestFramedText = kFrameTextWidth + 1;
// A record's fields 1 to 6.
inline constexpr int kFrameQuotationLines = 6;
// The quotation lines and the attribution, the last.
inline constexpr int kRecordFields = kFrameQuotationLines + 1;
inline constexpr int kConfigLineCount = 10;

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_FRAME_GEOMETRY_H_
