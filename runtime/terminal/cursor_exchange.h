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
  // Asks on `outputFd` and reads on `keysFd` (-1: no keys, nothing is
  // asked), whose modes `modes` keeps; both outlive the exchange.
  CursorExchange(int keysFd, int outputFd, TerminalModes& modes);

  // The row and column where the terminal's cursor stands; nothing, and
  // nothing asked, where the keys could not be put back (no keys, the
  // process in the background, the system forbids it), and nothing when
  // the terminal refuses or does not answer within a second. Costs up to
  // that second.
  std::optional<std::pair<int, int>> Ask();
  // At the end of the run: an answer still owed is awaited up to two
  // seconds after the query, so that it does not reach the shell, and the
  // keys typed meanwhile go back.
  void Settle();

 private:
  // Reads the keys into the query while it waits; once it is settled, takes
  // what is readable at once too.
  void AwaitAnswer();
  // Gives the query's keys back to the terminal's input, out of raw mode.
  void HandBackKeys();

  int keysFd_;
  int outputFd_;
  TerminalModes& modes_;
  CursorQuery query_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_CURSOR_EXCHANGE_H_
