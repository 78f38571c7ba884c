#ifndef DICTUMIX_RUNTIME_CONSOLE_DISPLAY_H_
#define DICTUMIX_RUNTIME_CONSOLE_DISPLAY_H_

#include <cstdint>
#include <optional>

namespace dictumix {

struct Cell {
  unsigned char byte = ' ';     // code page 437
  std::uint8_t attribute = 7;  // bits 0-3 foreground, 4-6 background, 7 blink
  friend bool operator==(const Cell&, const Cell&) = default;
};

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
  // Row and column from 1.
  virtual void PutCell(int row, int column, Cell cell) = 0;
  // Rows 1 to Height - 1 moved up one; the new last one is blank.
  virtual void ScrollTextArea(std::uint8_t attribute) = 0;
  // Bottom row included.
  virtual void ClearAll(std::uint8_t attribute) = 0;
  virtual void Bell() = 0;
  // One operation is complete: show it all. `cursorColumn` is Width + 1
  // while the row is full.
  virtual void Flush(int cursorRow, int cursorColumn) = 0;
  // Nothing when the console's setup says it. Asked at most once, by the
  // first write before any clear, so a display cleared first is never asked.
  virtual std::optional<CursorPlace> StartCursor() { return std::nullopt; }
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_CONSOLE_DISPLAY_H_
