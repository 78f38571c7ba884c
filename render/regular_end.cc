#include "render/regular_end.h"

namespace dictumix {

namespace {

// Console colours after a complete run (PC text-mode numbers).
constexpr int kEndForeground = 7;  // light grey
constexpr int kEndBackground = 0;  // black

}  // namespace

int FinishRun(RunState& state) {
  state.Screen.SetColour(kEndForeground, kEndBackground);
  // The one moment the display files change: the whole bulletin at once.
  state.Files.ReplaceGathered();
  state.Files.CloseAll();
  return state.End.EndProgram();
}

}  // namespace dictumix
