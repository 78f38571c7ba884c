#ifndef DICTUMIX_RENDER_FRAME_H_
#define DICTUMIX_RENDER_FRAME_H_

#include "driver/run_state.h"
#include "inputs/frame_geometry.h"
#include "runtime/lines/text.h"

namespace dictumix {

// Builds TopBorder, SeparatorLine, BottomBorder and BlankFrameLine from the
// code page 437 box-drawing bytes. Cannot fail.
void BuildFrameStrings(RunState& state);

// Lays at most `count` bytes of `text` over `line` from `start`; the line
// never grows. Failure 5 for a start outside the line or a negative count.
void OverlayText(Text& line, int start, int count, const Text& text);

// Each of these sets WorkLine to BlankFrameLine with its text laid in from
// column 3, just before that line is written.
// The title: "Dictumix version 1.0", 23 blanks and the 32-character notice.
void ComposeTitleLine(RunState& state);
// Configuration line 1, GapWidth blanks, line 2; failure 5 beyond
// kFrameTextWidth bytes, its diagnostic naming configuration line 1.
void ComposeHeaderLine(RunState& state);
// The subtitle, configuration line 8; warns when it is wider than
// kWidestFramedText bytes.
void ComposeSubtitleLine(RunState& state);
// The quotation field in FieldText (field LoopIndex); warns when it is
// wider than kWidestFramedText bytes.
void ComposeQuotationLine(RunState& state);
// Attribution right-aligned to column 77; failure 5 beyond kFrameTextWidth
// bytes, its diagnostic naming the record's line in the quote file.
void ComposeAttributionLine(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_RENDER_FRAME_H_
