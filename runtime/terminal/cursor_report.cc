/*
 * Scans input for the first complete cursor report, restarting at the next ESC [ whenever a
 * sequence breaks the pattern.
 */
#include "runtime/terminal/cursor_report.h"

#include <algorithm>

namespace dictumix {

std::optional<CursorReport> FindCursorReport(std::string_view bytes) {
  for (std::size_t start = bytes.find("\x1b["); start != std::string_view::npos;
       start = bytes.find("\x1b[", start + 1)) {
    int numbers[2] = {0, 0};
    int which = 0;
    bool digits = false;
    for (std::size_t i = start + 2; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        // Capping at each digit keeps a long run of digits from overflowing int.
        numbers[which] = std::min(numbers[which] * 10 + (c - '0'), 9999);
        digits = true;
      } else if (c == ';' && which == 0 && digits) {
        which = 1;
        digits = false;
      } else if (c == 'R' && which == 1 && digits) {
        // ESC [ A ESC [ 5 ; 1 0 R gives row 5, column 10, start 3, length 7.
        return CursorReport{numbers[0], numbers[1], start, i + 1 - start};
      } else {
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace dictumix
