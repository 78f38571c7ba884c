#include "render/frame.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "runtime/errors/run_time_error.h"

namespace dictumix {

namespace {

constexpr FailureLocation kOverlayLocation{segment::kRender, 0x0110};

// Code page 437 box-drawing bytes.
constexpr unsigned char kDownRight = 201;        // top-left corner
constexpr unsigned char kDownLeft = 187;         // top-right corner
constexpr unsigned char kUpRight = 200;          // bottom-left corner
constexpr unsigned char kUpLeft = 188;           // bottom-right corner
constexpr unsigned char kDoubleHorizontal = 205; // top and bottom borders
constexpr unsigned char kDoubleVertical = 186;   // sides of every other line
constexpr unsigned char kTeeRight = 199;         // separator, left end
constexpr unsigned char kTeeLeft = 182;          // separator, right end
constexpr unsigned char kSingleHorizontal = 196; // separator

// Where every text is laid in.
constexpr int kTextColumn = 3;
// How a warning of a subtitle or quotation line too wide goes on.
std::string CutAtTheFrame() {
  return " characters wide; at most " + std::to_string(kWidestFramedText) +
         " fit, the rest covers the frame's right border or is cut";
}
// How the failure of a header or attribution too wide ends.
std::string AtMostTextWidth() { return " characters wide; at most " + std::to_string(kFrameTextWidth) + " fit"; }

constexpr std::string_view kTitleName = "Dictumix version 1.0";
constexpr int kTitleGap = 23;
constexpr std::string_view kTitleNotice = "A new framed quotation every run";
static_assert(kTitleName.size() == 20 && kTitleNotice.size() == 32 &&
                  kTitleName.size() + kTitleGap + kTitleNotice.size() == kFrameTextWidth,
              "the title fills columns 3 to 77 exactly");
// The title text, name, gap and notice, put together once.
constexpr std::array<char, kFrameTextWidth> kTitleText = [] {
  std::array<char, kFrameTextWidth> title{};
  auto next = std::ranges::copy(kTitleName, title.begin()).out;
  next = std::fill_n(next, kTitleGap, ' ');
  std::ranges::copy(kTitleNotice, next);
  return title;
}();

// A frame line: `left`, 77 copies of `middle`, `right`.
Text FrameString(unsigned char left, unsigned char middle, unsigned char right) {
  const char ends[] = {static_cast<char>(left), static_cast<char>(right)};
  Text line = Text::Repeat(kFrameWidth, middle);
  line.Overwrite(1, std::string_view(ends, 1));
  line.Overwrite(kFrameWidth, std::string_view(ends + 1, 1));
  return line;
}

// A width difference as the 16-bit GapWidth. A difference below the 16-bit
// range stays negative, so making the blanks still fails.
std::int16_t GapOf(int difference) {
  return static_cast<std::int16_t>(
      std::max(difference, static_cast<int>(std::numeric_limits<std::int16_t>::min())));
}

// WorkLine = BlankFrameLine with InsetText laid in from column 3.
void LayInsetText(RunState& state) {
  state.WorkLine = state.BlankFrameLine;
  OverlayText(state.WorkLine, kTextColumn, state.InsetText.Length(), state.InsetText);
}

}  // namespace

void BuildFrameStrings(RunState& state) {
  state.TopBorder = FrameString(kDownRight, kDoubleHorizontal, kDownLeft);
  state.SeparatorLine = FrameString(kTeeRight, kSingleHorizontal, kTeeLeft);
  state.BottomBorder = FrameString(kUpRight, kDoubleHorizontal, kUpLeft);
  state.BlankFrameLine = FrameString(kDoubleVertical, ' ', kDoubleVertical);
  // Every inset text is composed in this storage; a framed line's fits it.
  state.InsetText.Reserve(kWidestFramedText);
}

void OverlayText(Text& line, int start, int count, const Text& text) {
  if (start < 1 || start > line.Length() || count < 0) throw RunTimeError(failure::kIllegalFunctionCall, kOverlayLocation);
  const int room = line.Length() - start + 1;
  const int k = std::min({count, text.Length(), room});
  line.Overwrite(start, text.Bytes().substr(0, static_cast<std::size_t>(k)));
}

void ComposeTitleLine(RunState& state) {
  state.InsetText.Clear();
  state.InsetText.Append(std::string_view(kTitleText.data(), kTitleText.size()));
  LayInsetText(state);
}

void ComposeHeaderLine(RunState& state) {
  const Text& left = state.ConfigLines[1];
  const Text& right = state.ConfigLines[2];
  state.GapWidth = GapOf(kFrameTextWidth - left.Length() - right.Length());
  // Negative when the two lines do not fit: failure 5 where making the
  // blanks would raise it.
  if (state.GapWidth < 0) {
    throw RunTimeError::With(failure::kIllegalFunctionCall, kTextRepeatLocation, [&] {
      return Diagnostic{.subject = std::string(state.ConfigName.Bytes()), .line = 1,
                        .what = "lines 1 and 2 together are " + std::to_string(left.Length() + right.Length()) +
                                AtMostTextWidth()};
    });
  }
  Text gap = Text::Blanks(state.GapWidth);
  state.InsetText = left;
  state.InsetText.Append(gap);
  state.InsetText.Append(right);
  LayInsetText(state);
}

void ComposeSubtitleLine(RunState& state) {
  if (state.Subtitle.Length() > kWidestFramedText) {
    state.End.Warn(Diagnostic{.subject = std::string(state.ConfigName.Bytes()), .line = 8,
                              .what = "the subtitle is " + std::to_string(state.Subtitle.Length()) + CutAtTheFrame()});
  }
  state.InsetText = state.Subtitle;
  LayInsetText(state);
}

void ComposeQuotationLine(RunState& state) {
  if (state.FieldText.Length() > kWidestFramedText) {
    state.End.Warn(Diagnostic{.subject = std::string(state.QuoteName.Bytes()), .line = state.QuoteRecordLine,
                              .what = "quotation line " + std::to_string(state.LoopIndex) + " is " +
                                      std::to_string(state.FieldText.Length()) + CutAtTheFrame()});
  }
  state.InsetText = state.FieldText;
  LayInsetText(state);
}

void ComposeAttributionLine(RunState& state) {
  state.GapWidth = GapOf(kFrameTextWidth - state.Attribution.Length());
  // Negative for an attribution beyond 75 bytes: failure 5 where making
  // the blanks would raise it.
  if (state.GapWidth < 0) {
    throw RunTimeError::With(failure::kIllegalFunctionCall, kTextRepeatLocation, [&] {
      return Diagnostic{.subject = std::string(state.QuoteName.Bytes()), .line = state.QuoteRecordLine,
                        .what = "the attribution is " + std::to_string(state.Attribution.Length()) +
                                AtMostTextWidth()};
    });
  }
  // Into the storage InsetText has already, which the line fits.
  state.InsetText.Clear();
  state.InsetText.Append(Text::Blanks(state.GapWidth));
  state.InsetText.Append(state.Attribution);
  LayInsetText(state);
}

}  // namespace dictumix
