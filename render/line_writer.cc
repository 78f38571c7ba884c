#include "render/line_writer.h"

#include <string_view>

#include "inputs/quote_record.h"
#include "render/frame.h"
#include "render/palette.h"

namespace dictumix {

namespace {

// Console colours of the box (PC text-mode numbers).
constexpr int kFrameForeground = 11;  // bright cyan
constexpr int kFrameBackground = 1;   // blue
constexpr int kTitleForeground = 14;  // yellow: title and quotation lines
constexpr int kSubtitleForeground = 10;     // bright green
constexpr int kAttributionForeground = 15;  // bright white
// Console colours after a complete run.
constexpr int kEndForeground = 7;
constexpr int kEndBackground = 0;

// Quotation fields 1 to this one are drawn; the next is the attribution.
constexpr int kLastQuotationField = 6;

// Segments of a framed line.
constexpr int kInnerStart = 2;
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

// A line outside the box, to the plain file and then the ANSI file.
void WriteToBothFiles(RunState& state, const Text& line) {
  state.Files.WriteLine(state.PlainFile, line);
  state.Files.WriteLine(state.AnsiFile, line);
}

}  // namespace

void WriteWholeLine(RunState& state, const Text& line, bool clear) {
  state.Screen.ConsoleWriteLine(line);
  state.Files.WriteLine(state.PlainFile, line);
  if (clear) {
    state.Files.WriteText(state.AnsiFile, Text::FromByte(27));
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

void DrawBulletin(RunState& state) {
  state.Screen.ClearScreen();
  WriteToBothFiles(state, state.PreFrameLine);
  state.Screen.SetColour(kFrameForeground, kFrameBackground);

  WriteWholeLine(state, state.TopBorder, true);
  ComposeTitleLine(state);
  WriteFramedLine(state, state.WorkLine, kTitleForeground, kPaletteBrightYellow);
  ComposeHeaderLine(state);
  WriteWholeLine(state, state.WorkLine, false);
  WriteWholeLine(state, state.SeparatorLine, false);
  ComposeSubtitleLine(state);
  WriteFramedLine(state, state.WorkLine, kSubtitleForeground, kPaletteBrightGreen);

  const Text delimiter = Text::FromByte(kFieldDelimiter);
  for (state.LoopIndex = 1; state.LoopIndex <= kLastQuotationField; ++state.LoopIndex) {
    state.FieldText = ExtractField(state.QuoteRecord, delimiter, state.LoopIndex);
    if (state.FieldText.Empty()) continue;
    ComposeQuotationLine(state);
    WriteFramedLine(state, state.WorkLine, kTitleForeground, kPaletteBrightYellow);
  }

  ComposeAttributionLine(state);
  WriteFramedLine(state, state.WorkLine, kAttributionForeground, kPaletteBrightWhite);
  WriteWholeLine(state, state.BottomBorder, false);
  WriteToBothFiles(state, state.PostFrameLine);
}

int FinishRun(RunState& state) {
  state.Screen.SetColour(kEndForeground, kEndBackground);
  // The one moment the display files change: the whole bulletin at once.
  state.Files.ReplaceGathered();
  state.Files.CloseAll();
  return state.End.EndProgram();
}

}  // namespace dictumix
