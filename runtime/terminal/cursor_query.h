#ifndef DICTUMIX_RUNTIME_TERMINAL_CURSOR_QUERY_H_
#define DICTUMIX_RUNTIME_TERMINAL_CURSOR_QUERY_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dictumix {

// One cursor-position query as a protocol without I/O of its own: fed the
// input's bytes and a monotonic clock in milliseconds, it says how long to
// wait, where the cursor stands and which keys go back. The caller writes
// kCursorQueryBytes, tells Sent, and while WaitLeft is above 0 feeds
// Received, Tick and InputEnded. A late answer is still awaited at the end
// (Ending), so it does not reach the shell; then TakeKeys gives back the
// keys typed meanwhile, in order.
class CursorQuery {
 public:
  enum class Stage {
    kIdle,      // no query out, or its keys taken
    kAwaiting,  // the start waits for the answer
    kLate,      // no answer in time: the start went on without it
    kEnding,    // the end awaits the late answer
    kSettled,   // the answer came, or the end's wait is over: the keys go back
  };

  static constexpr long long kAnswerMilliseconds = 1000;
  // After the query, not after the end.
  static constexpr long long kLateAnswerMilliseconds = 2000;
  // The most typed-ahead bytes kept; a terminal's input holds far fewer.
  static constexpr std::size_t kMostTypedAhead = 64 * 1024;

  Stage CurrentStage() const { return stage_; }
  // The keys of an earlier query are dropped.
  void Sent(long long now);
  // The first whole report among the keys settles the exchange.
  void Received(std::string_view bytes);
  // A wait past its bound ends (the start's: late; the end's: settled).
  void Tick(long long now);
  // Hung up or failing: as the bound passing.
  void InputEnded();
  // Nothing unless the query is late.
  void Ending(long long now);
  // 0 when nothing is awaited.
  long long WaitLeft(long long now) const;
  // Once it came within the start's wait.
  std::optional<std::pair<int, int>> Answer() const { return answer_; }
  // Without the answer; the exchange is idle again.
  std::string TakeKeys();

 private:
  bool TakeReport();

  Stage stage_ = Stage::kIdle;
  long long sentAt_ = 0;
  std::string typed_;     // keys read while the answer was awaited
  std::optional<std::pair<int, int>> answer_;
};

inline constexpr std::string_view kCursorQueryBytes = "\x1b[6n";

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_CURSOR_QUERY_H_
