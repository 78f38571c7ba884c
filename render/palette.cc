#include "render/palette.h"

namespace dictumix {

void FillPalette(RunState&) {}

}  // namespace dictumix
