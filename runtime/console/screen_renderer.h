#ifndef DICTUMIX_RUNTIME_CONSOLE_SCREEN_RENDERER_H_
#define DICTUMIX_RUNTIME_CONSOLE_SCREEN_RENDERER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/console/console.h"

namespace dictumix {

// Shows the console model on an ANSI terminal: code page 437 glyphs in
// UTF-8, SGR colours, rows 1 to height - 1 as the scroll region, the cursor
// mark hidden. One console operation is one Write at Flush; a move or a
// colour is sent only when it changes.
class ScreenRenderer : public Display {
 public:
  // `out` must outlive the renderer.
  ScreenRenderer(int width, int height, bool colour, ByteSink& out);

  void PutCell(int row, int column, Cell cell) override;
  void ScrollTextArea(std::uint8_t attribute) override;
  void ClearAll(std::uint8_t attribute) override;
  void Bell() override;
  // Raises what the sink raises.
  void Flush(int cursorRow, int cursorColumn) override;
  // Nothing without a locator (LocateCursorWith).
  std::optional<CursorPlace> StartCursor() override;
  void LocateCursorWith(std::function<std::optional<CursorPlace>()> locate) { locate_ = std::move(locate); }

  // Drawing has started, so the restore bytes are due.
  bool Started() const { return started_; }
  // The terminal's own colours, the whole screen as scroll region, the
  // cursor mark shown.
  const std::string& RestoreBytes() const { return restoreBytes_; }
  // Before bytes written outside the renderer (a report): the terminal's
  // own colours, the whole screen as scroll region (so the report's line
  // ends scroll every row) and the mark shown; the next change takes the
  // screen back.
  std::string HandOver();
  // The restore bytes were written: the next change starts drawing anew.
  void PutBack();
  // What brings a terminal put back meanwhile (a stop and a continue) to
  // what the last flush left; empty before drawing has started.
  std::string ResumeBytes() const;

 private:
  void Begin();
  void MoveTo(int row, int column);
  void Colours(std::uint8_t attribute);
  void BlankRow(int row);
  void ForgetCursor();
  // Kept for ResumeBytes.
  void Synced();
  // Empty when the text area is one row.
  std::string Region() const;

  int width_;
  int height_;
  bool colour_;
  ByteSink& out_;
  std::string restoreBytes_;
  bool started_ = false;
  bool markShown_ = false;    // handed over: the mark shows until the next change
  bool textAreaRegion_ = false;  // not the whole screen
  std::string buffer_;        // the operation under way
  int row_ = 0;               // the terminal's cursor, 0 when not known
  int column_ = 0;
  bool pendingWrap_ = false;  // the last column was just written
  int shownAttribute_ = -1;   // the colours in force, -1 when not known
  std::function<std::optional<CursorPlace>()> locate_;
  // What the terminal showed at the last Synced.
  int syncedRow_ = 0;
  int syncedColumn_ = 0;
  bool syncedPendingWrap_ = false;
  int syncedAttribute_ = -1;
  bool syncedStarted_ = false;
  bool syncedMarkShown_ = false;
  bool syncedTextAreaRegion_ = false;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_CONSOLE_SCREEN_RENDERER_H_
