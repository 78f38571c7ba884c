#include "render/frame.h"

namespace dictumix {

void BuildFrameStrings(RunState&) {}
void OverlayText(Text&, int, int, const Text&) {}
void ComposeTitleLine(RunState&) {}
void ComposeHeaderLine(RunState&) {}
void ComposeSubtitleLine(RunState&) {}
void ComposeQuotationLine(RunState&) {}
void ComposeAttributionLine(RunState&) {}

}  // namespace dictumix
