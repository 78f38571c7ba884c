/*
 * Steps one query through its stages from the bytes and times it is fed. Received gathers input
 * until TakeReport can cut a whole report out of it, while Tick and InputEnded move an unanswered
 * wait on. Both bounds count from sentAt_: a query sent at 5000 is late at 6000, and an end's wait
 * is over at 7000.
 */
#include "runtime/terminal/cursor_query.h"

#include "runtime/terminal/cursor_report.h"

namespace dictumix {

void CursorQuery::Sent(long long now) {
  stage_ = Stage::kAwaiting;
  sentAt_ = now;
  typed_.clear();
  answer_.reset();
}

void CursorQuery::Received(std::string_view bytes) {
  if (typed_.size() < kMostTypedAhead) typed_.append(bytes);
  if ((stage_ == Stage::kAwaiting || stage_ == Stage::kEnding) && TakeReport()) stage_ = Stage::kSettled;
}

bool CursorQuery::TakeReport() {
  // Searches all bytes kept so far, so a report split between two reads is found once its last
  // byte arrives.
  const std::optional<CursorReport> report = FindCursorReport(typed_);
  if (!report) return false;
  // A late report is only cut out of the keys.
  if (stage_ == Stage::kAwaiting) answer_ = std::make_pair(report->row, report->column);
  typed_.erase(report->start, report->length);
  return true;
}

void CursorQuery::Tick(long long now) {
  if (WaitLeft(now) == 0) InputEnded();
}

void CursorQuery::InputEnded() {
  if (stage_ == Stage::kAwaiting) {
    stage_ = Stage::kLate;
  } else if (stage_ == Stage::kEnding) {
    stage_ = Stage::kSettled;
  }
}

void CursorQuery::Ending(long long now) {
  if (stage_ != Stage::kLate) return;
  stage_ = Stage::kEnding;
  Tick(now);
}

long long CursorQuery::WaitLeft(long long now) const {
  long long bound = 0;
  if (stage_ == Stage::kAwaiting) {
    bound = sentAt_ + kAnswerMilliseconds;
  } else if (stage_ == Stage::kEnding) {
    bound = sentAt_ + kLateAnswerMilliseconds;
  } else {
    return 0;
  }
  return bound > now ? bound - now : 0;
}

std::string CursorQuery::TakeKeys() {
  stage_ = Stage::kIdle;
  std::string keys;
  keys.swap(typed_);
  return keys;
}

}  // namespace dictumix
