#include "runtime/console/console.h"

#include <algorithm>

#include "runtime/errors/run_time_error.h"

namespace dictumix {

namespace {

constexpr FailureLocation kSetColourLocation{segment::kConsole, 0x0010};

constexpr unsigned char kBell = 7;
constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kHome = 11;
constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kReturn = 13;
constexpr unsigned char kRight = 28;
constexpr unsigned char kLeft = 29;
constexpr unsigned char kUp = 30;
constexpr unsigned char kDown = 31;

// Tab stops are this many columns apart: columns 9, 17, 25 and so on.
constexpr int kTabWidth = 8;

// A Text this long never fits in a row, whatever the column.
constexpr int kNeverFits = 256;
// The counted column is an 8-bit counter: it wraps from 255 to 0.
constexpr std::size_t kCountedColumnWrap = 256;

std::uint8_t AttributeOf(int foreground, int background) {
  int attribute = (foreground & 0x0F) | ((background & 0x07) << 4) | (foreground >= 16 ? 0x80 : 0);
  return static_cast<std::uint8_t>(attribute);
}

// The fit rule.
bool NeedsLineEndFirst(int length, int column, int width) {
  if (length == 0 || column == 1) return false;
  return length >= kNeverFits || length > width - (column - 1);
}

// The stops are 8 apart and the wrap a multiple of 8, so the wrapped column
// alone decides: from 249 to 0 (256) the next stop is 257, that is 1.
int CountedTabStop(int column) {
  const int next = column + 8 - (column + 7) % 8;
  return next % static_cast<int>(kCountedColumnWrap);
}

// NUL, tab, LF, home, FF and CR; every other byte counts one column.
bool IsSinkControl(unsigned char byte) { return byte == 0 || (byte >= kTab && byte <= kReturn); }

// The bytes a redirected operation may add to a line's own: a line end before
// it and one after, with room to spare.
constexpr std::size_t kSinkLineRoom = 16;

// The end of the run of bytes from `from` that holds no such control.
const char* PlainRunEnd(const char* from, const char* end) {
  return std::find_if(from, end, [](char ch) { return IsSinkControl(static_cast<unsigned char>(ch)); });
}

}  // namespace

Console::Console(const ConsoleSetup& setup, Display* display, ByteSink* redirected)
    : display_(display), redirected_(redirected) {
  state_.Width = std::clamp(setup.Width, 1, 255);
  state_.Height = std::clamp(setup.Height, 2, 255);
  state_.Foreground = 7;
  state_.Background = 0;
  state_.Attribute = AttributeOf(7, 0);
  state_.OutputRedirected = setup.OutputRedirected;
  state_.InputRedirected = setup.InputRedirected;
  state_.CountedColumn = 1;
  toSink_ = setup.OutputRedirected || setup.PlainOutput;
  // Room for the bytes of a line as wide as the display, its line ends
  // included, so that drawing one does not grow the buffer.
  if (toSink_) outBuffer_.reserve(static_cast<std::size_t>(state_.Width) + kSinkLineRoom);
  PlaceStartCursor(setup.CursorRow, setup.CursorColumn);
  // While the bytes go to the sink nothing reaches the display: clearing and
  // colours then change the model alone.
  if (toSink_) display_ = nullptr;
  // The display is asked where its cursor stands only when a write depends
  // on it.
  locateDue_ = display_ != nullptr;
}

void Console::ConsoleWrite(const Text& text) { Write(text.Bytes(), false); }

void Console::ConsoleWrite(std::string_view bytes) { Write(bytes, false); }

void Console::ConsoleWriteLine(const Text& text) { Write(text.Bytes(), true); }

void Console::ConsoleWriteLine(std::string_view bytes) { Write(bytes, true); }

void Console::Write(std::string_view bytes, bool lineEnd) {
  if (toSink_) {
    WriteToSink(bytes, lineEnd);
  } else {
    WriteToGrid(bytes, lineEnd);
  }
}

void Console::PlaceStartCursor(int row, int column) {
  state_.CursorRow = std::clamp(row, 1, state_.Height);
  state_.CursorColumn = std::clamp(column, 1, state_.Width);
  pendingStartScroll_ = state_.CursorRow == state_.Height;
  if (pendingStartScroll_) state_.CursorRow = state_.Height - 1;
}

void Console::LocateStartIfDue() {
  if (!locateDue_) return;
  locateDue_ = false;
  if (std::optional<CursorPlace> place = display_->StartCursor()) {
    PlaceStartCursor(place->Row, place->Column);
  }
}

void Console::WriteToGrid(std::string_view bytes, bool lineEnd) {
  if (bytes.empty() && !lineEnd) return;
  LocateStartIfDue();
  StartScrollIfDue();
  if (NeedsLineEndFirst(static_cast<int>(bytes.size()), state_.CursorColumn, state_.Width)) {
    LineEnd();
  }
  const int lastTextRow = state_.Height - 1;
  for (char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (byte) {
      case kBell:
        if (display_ != nullptr) display_->Bell();
        break;
      case kTab:
        // Blanks up to the next tab stop, each one a printable byte: from a
        // full row they go on along the next row to its stop at column 9.
        // A row narrower than the tab width never reaches a stop, so there
        // the line end of a full row ends the tab, column 1 being a stop too.
        do {
          if (state_.CursorColumn > state_.Width && state_.Width < kTabWidth) {
            LineEnd();
            break;
          }
          PutByte(' ');
        } while ((state_.CursorColumn - 1) % kTabWidth != 0);
        break;
      case kLineFeed:
      case kReturn:
        LineEnd();
        break;
      case kHome:
        state_.CursorRow = 1;
        state_.CursorColumn = 1;
        break;
      case kFormFeed:
        BlankAll();
        break;
      case kRight:
        if (state_.CursorColumn < state_.Width) {
          ++state_.CursorColumn;
        } else if (state_.CursorRow < lastTextRow) {
          ++state_.CursorRow;
          state_.CursorColumn = 1;
        }
        break;
      case kLeft:
        if (state_.CursorColumn > 1) {
          --state_.CursorColumn;
        } else if (state_.CursorRow > 1) {
          --state_.CursorRow;
          state_.CursorColumn = state_.Width;
        }
        break;
      case kUp:
        if (state_.CursorRow > 1) --state_.CursorRow;
        break;
      case kDown:
        if (state_.CursorRow < lastTextRow) ++state_.CursorRow;
        break;
      default:
        PutByte(byte);
        break;
    }
  }
  if (lineEnd) LineEnd();
  FlushDisplay();
}

void Console::WriteToSink(std::string_view bytes, bool lineEnd) {
  outBuffer_.clear();
  if (NeedsLineEndFirst(static_cast<int>(bytes.size()), state_.CountedColumn, state_.Width)) {
    outBuffer_ += "\r\n";
    state_.CountedColumn = 1;
  }
  int column = state_.CountedColumn;
  const char* const end = bytes.data() + bytes.size();
  const char* next = bytes.data();
  while (next != end) {
    // A run of bytes that go out as they are, one column each.
    const char* run = next;
    next = PlainRunEnd(run, end);
    if (next != run) {
      const auto length = static_cast<std::size_t>(next - run);
      outBuffer_.append(run, length);
      column = static_cast<int>((static_cast<std::size_t>(column) + length) % kCountedColumnWrap);
      if (next == end) break;
    }
    const char ch = *next++;
    switch (static_cast<unsigned char>(ch)) {
      case 0:
        break;
      case kLineFeed:
      case kReturn:
        outBuffer_ += "\r\n";
        column = 1;
        break;
      case kHome:
      case kFormFeed:
        outBuffer_ += ch;
        column = 1;
        break;
      default:  // kTab
        outBuffer_ += ch;
        column = CountedTabStop(column);
        break;
    }
  }
  if (lineEnd) {
    outBuffer_ += "\r\n";
    column = 1;
  }
  state_.CountedColumn = column;
  if (redirected_ != nullptr && !outBuffer_.empty()) redirected_->Write(outBuffer_);
}

void Console::PutByte(unsigned char byte) {
  if (state_.CursorColumn > state_.Width) LineEnd();
  if (display_ != nullptr) display_->PutCell(state_.CursorRow, state_.CursorColumn, Cell{byte, state_.Attribute});
  ++state_.CursorColumn;
}

void Console::LineEnd() {
  state_.CursorColumn = 1;
  if (state_.CursorRow < state_.Height - 1) {
    ++state_.CursorRow;
  } else {
    ScrollTextArea();
    state_.CursorRow = state_.Height - 1;
  }
}

void Console::ScrollTextArea() {
  if (display_ != nullptr) display_->ScrollTextArea(state_.Attribute);
}

void Console::BlankAll() {
  state_.CursorRow = 1;
  state_.CursorColumn = 1;
  if (display_ != nullptr) display_->ClearAll(state_.Attribute);
}

void Console::StartScrollIfDue() {
  if (!pendingStartScroll_) return;
  pendingStartScroll_ = false;
  ScrollTextArea();
}

void Console::FlushDisplay() {
  if (display_ != nullptr) display_->Flush(state_.CursorRow, state_.CursorColumn);
}

void Console::ClearScreen() {
  // After a clear nothing depends on where the cursor started: the display
  // is not asked.
  locateDue_ = false;
  StartScrollIfDue();
  BlankAll();
  FlushDisplay();
}

void Console::SetColour(int foreground) { SetColour(foreground, state_.Background); }

void Console::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    throw RunTimeError(failure::kIllegalFunctionCall, kSetColourLocation);
  }
  state_.Foreground = foreground;
  state_.Background = background;
  state_.Attribute = AttributeOf(state_.Foreground, state_.Background);
}

}  // namespace dictumix
