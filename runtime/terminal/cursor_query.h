#ifndef DICTUMIX_RUNTIME_TERMINAL_CURSOR_QUERY_H_
#define DICTUMIX_RUNTIME_TERMINAL_CURSOR_QUERY_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dictumix {

// One cursor-position query's exchange with the terminal, as a protocol
// that does no input or output of its own: it is fed the bytes read from
// the terminal's input and the clock (milliseconds, on any monotonic scale)
// and says how long to wait, where the cursor stands and which keys go back.
//
// The caller (CursorExchange) writes the query (kCursorQueryBytes) and
// tells Sent; while WaitLeft is above 0 it reads the input and hands over
// what came (Received), the time (Tick) and the input's end (InputEnded).
// The start waits for the answer up to kAnswerMilliseconds after the query.
// Without it the query is late: the start goes on, and the end (Ending)
// still awaits the answer up to kLateAnswerMilliseconds after the query, so
// that it does not reach the shell. Once settled, the caller takes what is
// readable at once too (Received), then the keys typed meanwhile
// (TakeKeys): in order, without the answer, for the terminal's input.
class CursorQuery {
 public:
  enum class Stage {
    kIdle,      // no query out, or its keys taken
    kAwaiting,  // the start waits for the answer
    kLate,      // no answer in time: the start went on without it
    kEnding,    // the end awaits the late answer
    kSettled,   // the answer came, or the end's wait is over: the keys go back
  };

  // How long the start waits for the answer after the query.
  static constexpr long long kAnswerMilliseconds = 1000;
  // How long after the query the end still awaits a late answer.
  static constexpr long long kLateAnswerMilliseconds = 2000;
  // The most typed-ahead bytes kept; a terminal's input holds far fewer.
  static constexpr std::size_t kMostTypedAhead = 64 * 1024;

  Stage CurrentStage() const { return stage_; }
  // The query went out at `now`: the start awaits the answer. The keys of an
  // earlier query are dropped.
  void Sent(long long now);
  // Takes bytes read from the terminal's input. While an answer is awaited,
  // the first whole report in the keys settles the exchange and leaves them.
  void Received(std::string_view bytes);
  // The clock reads `now`: a wait past its bound ends (the start's: late;
  // the end's: settled).
  void Tick(long long now);
  // The input can give no more (hung up, or failing): as the bound passing.
  void InputEnded();
  // The end has come at `now`: a late query's answer is awaited until its
  // bound. Nothing for a query in any other stage.
  void Ending(long long now);
  // How many milliseconds the caller may wait for input at `now`; 0 when
  // nothing is awaited.
  long long WaitLeft(long long now) const;
  // The row and column of the answer, once it came within the start's wait.
  std::optional<std::pair<int, int>> Answer() const { return answer_; }
  // The keys typed around the answer, without it; the exchange is idle again.
  std::string TakeKeys();

 private:
  // Takes the first whole report out of the keys, if there is one.
  bool TakeReport();

  Stage stage_ = Stage::kIdle;
  long long sentAt_ = 0;  // when the query went out
  std::string typed_;     // keys read while the answer was awaited
  std::optional<std::pair<int, int>> answer_;
};

// The query's bytes: ESC [ 6 n.
inline constexpr std::string_view kCursorQueryBytes = "\x1b[6n";

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_CURSOR_QUERY_H_
