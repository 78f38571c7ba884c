#ifndef DICTUMIX_RUNTIME_CONSOLE_DISPLAY_H_
#define DICTUMIX_RUNTIME_CONSOLE_DISPLAY_H_

#include <cstdint>
#include <optional>

namespace dictumix {

// One character cell: a code page 437 byte and its attribute.
struct Cell {
  unsigned char byte = ' ';     // the character shown
  std::uint8_t attribute = 7;  // bits 0-3 foreground, 4-6 background, 7 blink
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A place on the display.
struct CursorPlace {
  int Row = 1;     // from 1
  int Column = 1;  // from 1
};

// What shows the console model to a person. The model tells it every change
// as it happens and calls Flush once at the end of each console operation, so
// that one operation reaches the screen in one piece.
class Display {
 public:
  virtual ~Display() = default;
  // The cell at row, column (both from 1) now holds `cell`.
  virtual void PutCell(int row, int column, Cell cell) = 0;
  // The text area (rows 1 to Height - 1) moved up one row; the new last row
  // of the text area is blank in `attribute`.
  virtual void ScrollTextArea(std::uint8_t attribute) = 0;
  // The whole display, bottom row included, is blank in `attribute`.
  virtual void ClearAll(std::uint8_t attribute) = 0;
  virtual void Bell() = 0;
  // One console operation is complete: place the cursor mark and show it all.
  // `cursorColumn` is Width + 1 while the row is full.
  virtual void Flush(int cursorRow, int cursorColumn) = 0;
  // Where the display's cursor stands before anything is shown, or nothing
  // when the console's setup says it. Asked at most once, by the first write
  // before any clear: nothing before depends on it, and a clear comes first
  // on a display that is never asked.
  virtual std::optional<CursorPlace> StartCursor() { return std::nullopt; }
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_CONSOLE_DISPLAY_H_
