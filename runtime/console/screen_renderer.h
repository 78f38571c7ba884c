#ifndef DICTUMIX_RUNTIME_CONSOLE_SCREEN_RENDERER_H_
#define DICTUMIX_RUNTIME_CONSOLE_SCREEN_RENDERER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/console/console.h"

namespace dictumix {

// Shows the console model on an ANSI terminal of `width` by `height`: code
// page 437 glyphs in UTF-8, colours as SGR sequences (none without
// `colour`), rows 1 to height - 1 as the scroll region, the cursor mark
// hidden. The bytes of one console operation are gathered and given to the
// sink in one Write at Flush; the renderer keeps the terminal's cursor and
// colours in mind, so it sends a move or a colour only when they change.
class ScreenRenderer : public Display {
 public:
  // A renderer whose bytes go to `out`, which must outlive it.
  ScreenRenderer(int width, int height, bool colour, ByteSink& out);

  void PutCell(int row, int column, Cell cell) override;
  void ScrollTextArea(std::uint8_t attribute) override;
  void ClearAll(std::uint8_t attribute) override;
  void Bell() override;
  // Places the cursor and writes the operation's bytes; raises what the
  // sink raises.
  void Flush(int cursorRow, int cursorColumn) override;
  // Where the terminal's cursor stands at start, as the locator set by
  // LocateCursorWith finds it; nothing without one.
  std::optional<CursorPlace> StartCursor() override;
  // Sets what finds the terminal's cursor at start.
  void LocateCursorWith(std::function<std::optional<CursorPlace>()> locate) { locate_ = std::move(locate); }

  // Whether drawing has started: the cursor mark is hidden and the region
  // set, so the restore bytes are due.
  bool Started() const { return started_; }
  // The bytes that undo the start of drawing: the terminal's own colours
  // (with colour), the whole screen as the scroll region, the cursor mark
  // shown, the cursor where it stands.
  const std::string& RestoreBytes() const { return restoreBytes_; }
  // Bytes are about to be written outside the renderer where the cursor
  // stands (a report): returns what puts the terminal's own colours in
  // force, makes the whole screen the scroll region again (so that the
  // report's line ends reach the bottom row and scroll every row from
  // there) and shows the cursor mark (empty when all are so), and places
  // the cursor anew, sets the text area's region and hides the mark again
  // at the next change.
  std::string HandOver();
  // The restore bytes have been written: the next change starts drawing
  // anew, from the terminal's own colours.
  void PutBack();
  // The bytes that bring a terminal put back meanwhile (a stop and a
  // continue between two flushes) to what the last flush left: the cursor
  // mark hidden, the scroll region, the cursor's place and the colours.
  // Empty before drawing has started.
  std::string ResumeBytes() const;

 private:
  // The first change of the screen: hides the cursor mark, sets the region.
  void Begin();
  // Places the terminal's cursor at row, column unless it stands there.
  void MoveTo(int row, int column);
  // Sends the SGR of `attribute` unless the terminal shows it already.
  void Colours(std::uint8_t attribute);
  // Writes a row of blanks in the current colours.
  void BlankRow(int row);
  // The terminal's cursor is not known.
  void ForgetCursor();
  // The terminal now shows what the renderer has in mind: kept for ResumeBytes.
  void Synced();
  // The scroll region's sequence, empty when the text area is one row.
  std::string Region() const;

  int width_;
  int height_;
  bool colour_;
  ByteSink& out_;
  std::string restoreBytes_;
  bool started_ = false;
  bool markShown_ = false;    // handed over: the cursor mark shows until the next change
  bool textAreaRegion_ = false;  // the text area is the scroll region, not the whole screen
  std::string buffer_;        // the bytes of the operation under way
  int row_ = 0;               // the terminal's cursor, 0 when not known
  int column_ = 0;
  bool pendingWrap_ = false;  // the last column was just written
  int shownAttribute_ = -1;   // the colours in force, -1 when not known
  std::function<std::optional<CursorPlace>()> locate_;  // finds the start cursor
  // What the terminal showed at the last Synced: cursor, colours, mark.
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
