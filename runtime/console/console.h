#ifndef DICTUMIX_RUNTIME_CONSOLE_CONSOLE_H_
#define DICTUMIX_RUNTIME_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/console/byte_sink.h"
#include "runtime/console/display.h"
#include "runtime/lines/text.h"

namespace dictumix {

// The console's state for the whole run.
struct ConsoleState {
  int Width = 80;              // columns of the display, 1 to 255
  int Height = 25;             // rows of the display, 2 to 255
  int CursorRow = 1;           // row of the next byte, 1 to Height - 1
  int CursorColumn = 1;        // column of the next byte, 1 to Width + 1 (row full)
  int Foreground = 7;          // current foreground, 0 to 31 (16 and up blink)
  int Background = 0;          // current background, 0 to 15
  std::uint8_t Attribute = 7;  // attribute of every cell written
  bool OutputRedirected = false;  // the standard output is not a terminal
  bool InputRedirected = false;   // the standard input is not a terminal
  int CountedColumn = 1;       // column counted on a redirected standard output: an
                               // 8-bit counter from 1, wrapping from 255 to 0
};

// How the console starts: the display's size, where its cursor stands and
// which standard streams are redirected.
struct ConsoleSetup {
  int Width = 80;             // columns, 1 to 255
  int Height = 25;            // rows, 2 to 255
  int CursorRow = 1;          // the display's cursor at start, 1 to Height
  int CursorColumn = 1;       // the display's cursor at start, 1 to Width
  bool OutputRedirected = false;  // the standard output is not a terminal
  bool InputRedirected = false;   // the standard input is not a terminal
  // The output is a terminal that takes only plain lines (TERM=dumb): the
  // console's bytes go to the byte sink under the redirected-output rules,
  // though OutputRedirected stays false.
  bool PlainOutput = false;
};

// The text console: a grid of cells, the current colours and a cursor, with
// the writing rules of a PC text screen (fit rule, line end, scrolling of the
// text area above a fixed bottom row, control bytes), or the counted-column
// rules when the standard output is redirected.
class Console {
 public:
  // A console set up as `setup` says (sizes and cursor brought into their
  // ranges; a cursor on the bottom row starts on row Height - 1, with one
  // scroll of the text area owed before the display is first written or
  // cleared; the display's StartCursor, when it knows one, stands in for
  // the setup's cursor). `display` (may be null) is told every change of
  // the grid; `redirected` (may be null) takes the bytes written while the
  // output is redirected or plain. Both must outlive the console.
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
  // Writes `text`, then a line end when `lineEnd` is set.
  void Write(std::string_view bytes, bool lineEnd);
  // The display rules: fit rule, printable and control bytes, line end.
  void WriteToGrid(std::string_view bytes, bool lineEnd);
  // The counted-column rules, into one Write of the byte sink.
  void WriteToSink(std::string_view bytes, bool lineEnd);
  // One printable byte at the cursor, after a line end when the row is full.
  void PutByte(unsigned char byte);
  // Column 1 of the next row, scrolling the text area on its last row.
  void LineEnd();
  // Moves rows 2 to Height - 1 up one; the last text row becomes blank.
  void ScrollTextArea();
  // Blanks every cell, bottom row included, in the current attribute.
  void BlankAll();
  // Takes the start cursor (brought into range; on the bottom row it starts
  // on row Height - 1 with one scroll owed).
  void PlaceStartCursor(int row, int column);
  // Asks the display where its cursor stands, once, before the first write.
  void LocateStartIfDue();
  // The scroll owed since start when the cursor stood on the bottom row.
  void StartScrollIfDue();
  void FlushDisplay();

  ConsoleState state_;
  Display* display_;
  ByteSink* redirected_;
  bool toSink_ = false;            // bytes go to the sink, not the grid
  bool pendingStartScroll_ = false;  // the start scroll has not been done
  bool locateDue_ = false;         // the display is not asked for its cursor yet
  std::string outBuffer_;          // the bytes of one redirected operation
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_CONSOLE_CONSOLE_H_
