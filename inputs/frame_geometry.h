#ifndef DICTUMIX_INPUTS_FRAME_GEOMETRY_H_
#define DICTUMIX_INPUTS_FRAME_GEOMETRY_H_

namespace dictumix {

// The one definition of the bulletin's frame and of the inputs that fill
// it, for the run and for dictumix-quotes alike: whatever judges, fits or
// draws a text against the frame takes its numbers from here.

// The width of every line of the box, borders included.
inline constexpr int kFrameWidth = 79;
// The columns a text may use inside the border, one blank on either side:
// the header (configuration lines 1 and 2 together) and the attribution.
inline constexpr int kFrameTextWidth = kFrameWidth - 4;
// The widest subtitle or quotation line that leaves the right border whole
// (it takes the blank before the border).
inline constexpr int kWidestFramedText = kFrameTextWidth + 1;
// The quotation lines a record holds, its fields 1 to 6.
inline constexpr int kFrameQuotationLines = 6;
// The fields of a record that a run shows: the quotation lines and the
// attribution, which is the last of them.
inline constexpr int kRecordFields = kFrameQuotationLines + 1;
// The configuration lines a run reads.
inline constexpr int kConfigLineCount = 10;

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_FRAME_GEOMETRY_H_
