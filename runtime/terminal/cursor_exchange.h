#ifndef DICTUMIX_RUNTIME_TERMINAL_CURSOR_EXCHANGE_H_
#define DICTUMIX_RUNTIME_TERMINAL_CURSOR_EXCHANGE_H_

#include <optional>
#include <utility>

#include "runtime/terminal/cursor_query.h"
#include "runtime/terminal/terminal_modes.h"

namespace dictumix {

// The cursor-position query asked of a real terminal: the query written to
// the output, the answer read from the keys' descriptor in raw mode, and
// the keys typed meanwhile put back into the terminal's input, in order.
class CursorExchange {
 public:
  // `keysFd` -1: nothing is asked. `modes` must outlive the exchange.
  CursorExchange(int keysFd, int outputFd, TerminalModes& modes);

  // Row and column; nothing, unasked, where the keys could not be put back
  // (in the background, forbidden), and nothing without an answer within a
  // second, which it may cost.
  std::optional<std::pair<int, int>> Ask();
  // At the end of the run: an answer still owed is awaited up to two
  // seconds after the query, so that it does not reach the shell, and the
  // keys typed meanwhile go back.
  void Settle();

 private:
  void AwaitAnswer();
  // Out of raw mode.
  void HandBackKeys();

  int keysFd_;
  int outputFd_;
  TerminalModes& modes_;
  CursorQuery query_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_CURSOR_EXCHANGE_H_
