#ifndef DICTUMIX_RUNTIME_CONSOLE_CONSOLE_H_
#define DICTUMIX_RUNTIME_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/console/byte_sink.h"
#include "runtime/console/display.h"
#include "runtime/lines/text.h"

namespace dictumix {

struct ConsoleState {
  int Width = 80;              // columns of the display, 1 to 255
  int Height = 25;             // rows of the display, 2 to 255
  int CursorRow = 1;           // row of the next byte, 1 to Height - 1
  int CursorColumn = 1;        // column of the next byte, 1 to Width + 1 (row full)
  int Foreground = 7;          // 0 to 31 (16 and up blink)
  int Background = 0;          // 0 to 15
  std::uint8_t Attribute = 7;
  bool OutputRedirected = false;
  bool InputRedirected = false;
  int CountedColumn = 1;       // on a redirected output: 8 bits, wrapping from 255 to 0
};

struct ConsoleSetup {
  int Width = 80;             // 1 to 255
  int Height = 25;            // 2 to 255
  int CursorRow = 1;          // at start, 1 to Height
  int CursorColumn = 1;       // at start, 1 to Width
  bool OutputRedirected = false;
  bool InputRedirected = false;
  // TERM=dumb: the bytes go to the sink under the redirected-output rules,
  // though OutputRedirected stays false.
  bool PlainOutput = false;
};

// The text console: a grid of cells, the current colours and a cursor, with
// the writing rules of a PC text screen (fit rule, line end, scrolling of the
// text area above a fixed bottom row, control bytes), or the counted-column
// rules when the standard output is redirected.
class Console {
 public:
  // Sizes and cursor are brought into range; the display's StartCursor, when
  // it knows one, stands in for the setup's cursor. `display` is told every
  // change of the grid; `redirected` takes the bytes while the output is
  // redirected or plain. Either may be null; both must outlive the console.
  Console(const ConsoleSetup& setup, Display* display, ByteSink* redirected);

  // Writes `text` (or the bytes of a Text) at the cursor in the current
  // colours; the Line forms end the line after it. Raises what the display
  // or the byte sink raises.
  void ConsoleWrite(const Text& text);
  void ConsoleWrite(std::string_view bytes);
  void ConsoleWriteLine(const Text& text);
  void ConsoleWriteLine(std::string_view bytes);
  // Blanks the whole display in the current attribute; cursor to row 1, column 1.
  void ClearScreen();
  // Sets the foreground (0 to 31); failure 5 out of range, nothing changed.
  void SetColour(int foreground);
  // Sets foreground (0 to 31) and background (0 to 15); failure 5 out of range.
  void SetColour(int foreground, int background);

  const ConsoleState& State() const { return state_; }

 private:
  void Write(std::string_view bytes, bool lineEnd);
  void WriteToGrid(std::string_view bytes, bool lineEnd);
  // The counted-column rules, into one Write of the byte sink.
  void WriteToSink(std::string_view bytes, bool lineEnd);
  // After a line end when the row is full.
  void PutByte(unsigned char byte);
  void LineEnd();
  void ScrollTextArea();
  void BlankAll();
  // A cursor on the bottom row starts on row Height - 1, one scroll owed.
  void PlaceStartCursor(int row, int column);
  void LocateStartIfDue();
  void StartScrollIfDue();
  void FlushDisplay();

  ConsoleState state_;
  Display* display_;
  ByteSink* redirected_;
  bool toSink_ = false;
  bool pendingStartScroll_ = false;
  bool locateDue_ = false;
  std::string outBuffer_;          // one redirected operation
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_CONSOLE_CONSOLE_H_
