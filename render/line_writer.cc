#include "render/line_writer.h"

namespace dictumix {

void WriteWholeLine(RunState&, const Text&, bool) {}
void WriteFramedLine(RunState&, const Text&, int, int) {}
void DrawBulletin(RunState&) {}
int FinishRun(RunState& state) { return state.End.EndProgram(); }

}  // namespace dictumix
