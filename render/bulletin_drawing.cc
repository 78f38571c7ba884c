#include "render/bulletin_drawing.h"

#include "inputs/quote_record.h"
#include "render/frame.h"
#include "render/line_writer.h"
#include "render/palette.h"

namespace dictumix {

namespace {

// Console colours of the framed lines' inner parts (PC text-mode numbers).
constexpr int kTitleForeground = 14;        // yellow: title and quotation lines
constexpr int kSubtitleForeground = 10;     // bright green
constexpr int kAttributionForeground = 15;  // bright white

// A line outside the box, to the plain file and then the ANSI file.
void WriteToBothFiles(RunState& state, const Text& line) {
  state.Files.WriteLine(state.PlainFile, line);
  state.Files.WriteLine(state.AnsiFile, line);
}

}  // namespace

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
  for (state.LoopIndex = 1; state.LoopIndex <= kFrameQuotationLines; ++state.LoopIndex) {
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

}  // namespace dictumix
