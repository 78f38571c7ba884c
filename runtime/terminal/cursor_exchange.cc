#include "runtime/terminal/cursor_exchange.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "runtime/base/clock.h"
#include "runtime/base/signal_hold.h"
#include "runtime/base/system_calls.h"

namespace dictumix {

CursorExchange::CursorExchange(int keysFd, int outputFd, TerminalModes& modes)
    : keysFd_(keysFd), outputFd_(outputFd), modes_(modes) {}

void CursorExchange::AwaitAnswer() {
  char bytes[256];
  for (;;) {
    const long long now = MillisecondsNow();
    query_.Tick(now);
    const long long left = query_.WaitLeft(now);
    if (left <= 0) break;
    pollfd p{keysFd_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the clock tells
    if (ready < 0 || (p.revents & POLLIN) == 0) {
      query_.InputEnded();  // hung up or failing
      break;
    }
    const ssize_t n = read(keysFd_, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      query_.InputEnded();
      break;
    }
    query_.Received(std::string_view(bytes, static_cast<std::size_t>(n)));
  }
  if (query_.CurrentStage() != CursorQuery::Stage::kSettled) return;
  for (;;) {
    pollfd p{keysFd_, POLLIN, 0};
    if (poll(&p, 1, 0) != 1 || (p.revents & POLLIN) == 0) return;
    const ssize_t n = read(keysFd_, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    query_.Received(std::string_view(bytes, static_cast<std::size_t>(n)));
  }
}

void CursorExchange::HandBackKeys() {
  modes_.LeaveRawMode();
  modes_.HandBack(query_.TakeKeys());
}

std::optional<std::pair<int, int>> CursorExchange::Ask() {
  // Only where the keys typed before the answer can be given back: else
  // every key stays where it is.
  if (keysFd_ < 0 || InBackground(keysFd_) || !modes_.CanHandBack()) return std::nullopt;
  const SignalHold hold = SignalHold::Stop();
  if (!modes_.EnterRawMode(RawMode::kAnswer)) return std::nullopt;
  if (!WriteWhole(outputFd_, kCursorQueryBytes, kTerminalWrites).complete) {
    modes_.LeaveRawMode();
    return std::nullopt;
  }
  query_.Sent(MillisecondsNow());
  AwaitAnswer();
  // Late, the answer may still come: without echo it cannot show on the
  // screen, and Settle takes it before the shell would read it.
  if (query_.CurrentStage() == CursorQuery::Stage::kLate) return std::nullopt;
  const std::optional<std::pair<int, int>> answer = query_.Answer();
  HandBackKeys();
  return answer;
}

void CursorExchange::Settle() {
  if (query_.CurrentStage() != CursorQuery::Stage::kLate) return;
  const SignalHold hold = SignalHold::Stop();
  query_.Ending(MillisecondsNow());
  // The key wait may have left the query's mode: take it up again to read.
  if (!modes_.InRawMode() && !modes_.EnterRawMode(RawMode::kAnswer)) {
    query_.TakeKeys();
    return;
  }
  AwaitAnswer();
  HandBackKeys();
}

}  // namespace dictumix
