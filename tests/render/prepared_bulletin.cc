/*
 * Builds the starting state for a drawing test and, apart from it, the bytes the drawing should
 * leave in the two display files. PrepareRun fills a RunState from a BulletinInput and opens both
 * files. The expected side goes through BoxLines, which fixes the order and colours of the lines
 * once, so PlainBox and AnsiBox differ only in how they encode a line.
 */
#include "tests/render/prepared_bulletin.h"

#include <cstdint>

#include "inputs/quote_record.h"
#include "render/frame.h"
#include "render/palette.h"
#include "tests/render/bulletin_layout.h"

namespace dictumix::render_test {

void PrepareRun(RunState& state, const BulletinInput& input, DisplayFiles files) {
  state.ConfigLines[1] = Text(input.header1);
  state.ConfigLines[2] = Text(input.header2);
  state.PreFrameLine = Text(input.pre);
  state.PostFrameLine = Text(input.post);
  state.Subtitle = Text(input.subtitle);
  state.QuoteRecord = Text(input.record);
  state.AnsiFile = static_cast<std::int16_t>(state.Files.FreeFileNumber());
  if (files == DisplayFiles::kGathered) {
    state.Files.OpenGathered(Text(kAnsiName), state.AnsiFile);
  } else {
    state.Files.OpenOutput(Text(kAnsiName), state.AnsiFile);
  }
  // Asked for once the ANSI file is open, so that the number it holds is no longer a free one.
  state.PlainFile = static_cast<std::int16_t>(state.Files.FreeFileNumber());
  if (files == DisplayFiles::kGathered) {
    state.Files.OpenGathered(Text(kPlainName), state.PlainFile);
  } else {
    state.Files.OpenOutput(Text(kPlainName), state.PlainFile);
  }
  FillPalette(state);
  // Byte 254 divides the record into fields and the seventh is the attribution; in the default
  // record fields 3 to 6 are empty.
  state.Attribution = ExtractField(state.QuoteRecord, Text::FromByte(254), 7);
  BuildFrameStrings(state);
}

std::vector<std::pair<std::string, std::string>> BoxLines(const ExpectedBox& box) {
  std::vector<std::pair<std::string, std::string>> lines = {
      {TopBorder(), ""},      {TitleLine(), kBrightYellow},   {box.header, ""},
      {SeparatorLine(), ""},  {box.subtitle, kBrightGreen},
  };
  for (const std::string& q : box.quotations) lines.emplace_back(q, kBrightYellow);
  lines.emplace_back(box.attribution, kBrightWhite);
  lines.emplace_back(BottomBorder(), "");
  return lines;
}

std::string PlainBox(const ExpectedBox& box, std::size_t count) {
  std::string bytes;
  const auto lines = BoxLines(box);
  for (std::size_t i = 0; i < lines.size() && i < count; ++i) bytes += Plain(lines[i].first);
  return bytes;
}

std::string AnsiBox(const ExpectedBox& box, std::size_t count) {
  std::string bytes;
  const auto lines = BoxLines(box);
  for (std::size_t i = 0; i < lines.size() && i < count; ++i) {
    const auto& [line, colour] = lines[i];
    // An empty colour marks a line written whole; of these only the top border, at index 0, passes
    // true.
    bytes += colour.empty() ? AnsiWhole(line, i == 0) : AnsiFramed(line, colour);
  }
  return bytes;
}

ExpectedBox DefaultBox() {
  // 10 + 57 + 8 bytes make 75, which puts the second header at the right edge; the attribution's
  // 64 blanks and 11 bytes come to 75 too.
  return {TextLine("Sysop news" + std::string(57, ' ') + "Line two"),
          TextLine("Words to think about"),
          {TextLine("Be kind."), TextLine("Always.")},
          TextLine(std::string(64, ' ') + "- Anonymous")};
}

std::string Letters(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + static_cast<char>(i % 26));
  return text;
}

}  // namespace dictumix::render_test
