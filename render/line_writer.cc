/*
 * Fans each line out to the console, the plain file and the ANSI file. Console colour is state
 * that stays set between calls, while the ANSI file gets palette strings written ahead of each
 * segment, so FillPalette must have run first. Both writers end the line once per destination.
 */
#include "render/line_writer.h"

#include <cstddef>
#include <string_view>

#include "render/frame.h"
#include "render/palette.h"

namespace dictumix {

namespace {

// The escape byte that starts the ANSI file's screen clearing.
constexpr int kEscape = 27;

// Segments of a framed line.
constexpr int kInnerStart = 2;
// 79 - 2 = 77 bytes, columns 2 to 78, leaving one border byte on each side.
constexpr int kInnerWidth = kFrameWidth - 2;

// The palette's colour string numbered `entry`.
const Text& PaletteString(const RunState& state, int entry) {
  return state.Palette[static_cast<std::size_t>(entry)];
}

// The ANSI file's colour prefix: the foreground entry, then the blue background.
void WriteAnsiColour(RunState& state, int entry) {
  state.Files.WriteText(state.AnsiFile, PaletteString(state, entry));
  state.Files.WriteText(state.AnsiFile, PaletteString(state, kPaletteBlueBackground));
}

}  // namespace

void WriteWholeLine(RunState& state, const Text& line, bool clear) {
  state.Screen.ConsoleWriteLine(line);
  state.Files.WriteLine(state.PlainFile, line);
  if (clear) {
    state.Files.WriteText(state.AnsiFile, Text::FromByte(kEscape));
    state.Files.WriteText(state.AnsiFile, Text("[2J"));
  }
  WriteAnsiColour(state, kPaletteBrightCyan);
  state.Files.WriteLine(state.AnsiFile, line);
}

void WriteFramedLine(RunState& state, const Text& line, int colour, int entry) {
  const std::string_view left = line.MiddleBytes(1, 1);
  const std::string_view inner = line.MiddleBytes(kInnerStart, kInnerWidth);
  const std::string_view right = line.MiddleBytes(kFrameWidth, 1);

  state.Files.WriteLine(state.PlainFile, line);

  // No colour is set first: the left border relies on the frame foreground already being current,
  // which the end of this function restores for the next call. On an 80-column console the three
  // pieces share a row, since 77 bytes from column 2 fit the 79 columns left.
  state.Screen.ConsoleWrite(left);
  WriteAnsiColour(state, kPaletteBrightCyan);
  state.Files.WriteText(state.AnsiFile, left);

  state.Screen.SetColour(colour);
  state.Screen.ConsoleWrite(inner);
  WriteAnsiColour(state, entry);
  state.Files.WriteText(state.AnsiFile, inner);

  state.Screen.SetColour(kFrameForeground);
  state.Screen.ConsoleWriteLine(right);
  WriteAnsiColour(state, kPaletteBrightCyan);
  state.Files.WriteLine(state.AnsiFile, right);
}

}  // namespace dictumix
