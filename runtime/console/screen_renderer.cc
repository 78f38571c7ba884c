#include "runtime/console/screen_renderer.h"

#include <algorithm>
#include <utility>

#include "runtime/base/cp437.h"

namespace dictumix {

namespace {

// The attribute the terminal shows in its own colours: light grey on black.
constexpr std::uint8_t kPlainAttribute = 7;

// The ANSI colour of each PC colour 0 to 7.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kClearAll[] = "\x1b[2J";
constexpr char kEraseLine[] = "\x1b[2K";
constexpr char kResetColours[] = "\x1b[0m";
// Resets the scroll region to the whole screen without moving the cursor.
constexpr char kWholeScreenRegion[] = "\x1b" "7" "\x1b[r" "\x1b" "8";

// A blank in `attribute` looks like the terminal's own blank.
bool LooksPlain(std::uint8_t attribute) { return (attribute & 0x7F) == kPlainAttribute; }

// Light grey on black in the terminal's own colours, bright foregrounds as
// 90 to 97, blinking as 5.
std::string SgrFor(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0";
  if (foreground != 7 || background != 0) {
    sgr += ';';
    sgr += std::to_string((foreground < 8 ? 30 : 90) + kAnsiOfPc[foreground & 7]);
    sgr += ';';
    sgr += std::to_string(40 + kAnsiOfPc[background]);
  }
  if ((attribute & 0x80) != 0) sgr += ";5";
  sgr += 'm';
  return sgr;
}

}  // namespace

ScreenRenderer::ScreenRenderer(int width, int height, bool colour, ByteSink& out)
    : width_(width),
      height_(height),
      colour_(colour),
      out_(out),
      restoreBytes_((colour ? std::string(kResetColours) : std::string()) + kWholeScreenRegion + kShowCursor) {}

void ScreenRenderer::Begin() {
  if (markShown_) {
    buffer_ += kHideCursor;
    markShown_ = false;
  }
  if (!started_) {
    started_ = true;
    buffer_ += kHideCursor;
  }
  if (!textAreaRegion_) {
    textAreaRegion_ = true;
    buffer_ += Region();
    // Setting the region homes the cursor.
    ForgetCursor();
  }
}

std::string ScreenRenderer::Region() const {
  if (height_ - 1 < 2) return std::string();
  return "\x1b[1;" + std::to_string(height_ - 1) + "r";
}

void ScreenRenderer::Synced() {
  syncedRow_ = row_;
  syncedColumn_ = column_;
  syncedPendingWrap_ = pendingWrap_;
  syncedAttribute_ = shownAttribute_;
  syncedStarted_ = started_;
  syncedMarkShown_ = markShown_;
  syncedTextAreaRegion_ = textAreaRegion_;
}

std::string ScreenRenderer::ResumeBytes() const {
  std::string bytes;
  if (!syncedStarted_) return bytes;
  if (!syncedMarkShown_) bytes += kHideCursor;
  // Setting the region homes the cursor: then back to where it stood, unless
  // the next bytes place it anyway. After a report the whole screen stays
  // the region until the next change sets it.
  if (syncedTextAreaRegion_) bytes += Region();
  if (syncedRow_ > 0 && !syncedPendingWrap_) {
    bytes += "\x1b[" + std::to_string(syncedRow_) + ';' + std::to_string(syncedColumn_) + 'H';
  }
  if (colour_) {
    // The stop's restore bytes gave the terminal its own colours.
    bytes += syncedAttribute_ >= 0 ? SgrFor(static_cast<std::uint8_t>(syncedAttribute_))
                                   : std::string(kResetColours);
  }
  return bytes;
}

void ScreenRenderer::ForgetCursor() {
  row_ = 0;
  column_ = 0;
  pendingWrap_ = false;
}

void ScreenRenderer::MoveTo(int toRow, int toColumn) {
  if (!pendingWrap_ && toRow == row_ && toColumn == column_) return;
  buffer_ += "\x1b[" + std::to_string(toRow) + ';' + std::to_string(toColumn) + 'H';
  row_ = toRow;
  column_ = toColumn;
  pendingWrap_ = false;
}

void ScreenRenderer::Colours(std::uint8_t attribute) {
  if (!colour_ || shownAttribute_ == attribute) return;
  buffer_ += SgrFor(attribute);
  shownAttribute_ = attribute;
}

void ScreenRenderer::BlankRow(int blankRow) {
  MoveTo(blankRow, 1);
  buffer_.append(static_cast<std::size_t>(width_), ' ');
  column_ = width_;
  pendingWrap_ = true;
}

void ScreenRenderer::PutCell(int cellRow, int cellColumn, Cell cell) {
  Begin();
  MoveTo(cellRow, cellColumn);
  Colours(cell.attribute);
  buffer_ += Cp437Glyph(cell.byte);
  if (cellColumn >= width_) {
    // The terminal holds its cursor on the last column until the next
    // character; the next cell is always placed anew.
    pendingWrap_ = true;
  } else {
    column_ = cellColumn + 1;
  }
}

void ScreenRenderer::ScrollTextArea(std::uint8_t attribute) {
  Begin();
  Colours(attribute);
  const int lastTextRow = height_ - 1;
  if (lastTextRow >= 2) {
    // A line feed on the region's last row scrolls the region alone.
    MoveTo(lastTextRow, 1);
    buffer_ += '\n';
  } else {
    MoveTo(1, 1);
    buffer_ += kEraseLine;
  }
  ForgetCursor();
  if (colour_ && !LooksPlain(attribute)) BlankRow(lastTextRow);
}

void ScreenRenderer::ClearAll(std::uint8_t attribute) {
  Begin();
  Colours(attribute);
  buffer_ += kClearAll;
  ForgetCursor();
  // Erasing fills with the current background only on terminals that do so;
  // blanks in the colours fill it on every terminal.
  if (colour_ && !LooksPlain(attribute)) {
    for (int r = 1; r <= height_; ++r) BlankRow(r);
  }
}

void ScreenRenderer::Bell() {
  Begin();
  buffer_ += '\a';
}

void ScreenRenderer::Flush(int cursorRow, int cursorColumn) {
  Begin();
  const bool rowFullHere = cursorColumn > width_ && pendingWrap_ && row_ == cursorRow;
  if (!rowFullHere) MoveTo(cursorRow, std::min(cursorColumn, width_));
  const std::string bytes = std::exchange(buffer_, std::string());
  out_.Write(bytes);
  Synced();
}

std::optional<CursorPlace> ScreenRenderer::StartCursor() {
  if (!locate_) return std::nullopt;
  return locate_();
}

std::string ScreenRenderer::HandOver() {
  std::string bytes;
  if (colour_ && shownAttribute_ != kPlainAttribute) {
    bytes = kResetColours;
    shownAttribute_ = kPlainAttribute;
  }
  // The report is no console text: its line ends go on below the text
  // area to the bottom row and scroll the whole screen from there.
  if (textAreaRegion_) {
    if (!Region().empty()) bytes += kWholeScreenRegion;
    textAreaRegion_ = false;
  }
  if (started_ && !markShown_) {
    bytes += kShowCursor;
    markShown_ = true;
  }
  ForgetCursor();
  Synced();
  return bytes;
}

void ScreenRenderer::PutBack() {
  started_ = false;
  markShown_ = false;
  textAreaRegion_ = false;
  shownAttribute_ = kPlainAttribute;
  ForgetCursor();
  buffer_.clear();
  Synced();
}

}  // namespace dictumix
