#ifndef DICTUMIX_RUNTIME_TERMINAL_CURSOR_REPORT_H_
#define DICTUMIX_RUNTIME_TERMINAL_CURSOR_REPORT_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace dictumix {

// A cursor-position report ESC [ row ; column R found in a terminal's input.
struct CursorReport {
  int row = 0;             // at most 9999
  int column = 0;          // at most 9999
  std::size_t start = 0;   // in the bytes searched
  std::size_t length = 0;
};

// Typed keys around it (arrows and other sequences) are not taken for it,
// nor is a report still cut off.
std::optional<CursorReport> FindCursorReport(std::string_view bytes);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_CURSOR_REPORT_H_
