#include "inputs/rotation_counter.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "inputs/counter_lock.h"
#include "inputs/quote_record.h"

namespace dictumix {

namespace {

// Where a counter whose successor does not fit is refused.
constexpr FailureLocation kNextCounterOverflowLocation{segment::kInputs, 0x0210};

// The value the counter falls back to when the first record comes up again.
constexpr int kCounterAfterWrap = 2;

// Walks the quote file `limit` records on, starting again at each end, and
// leaves QuoteRecord; gives the next counter (`current` when no pass runs).
// Once an end is met the record count L is known and whole rounds are
// skipped, so a run reads at most about 2L lines whatever the counter; any
// unreadable line has failed on the first round, as pass by pass it would.
// Only the last pass's record is kept. `done` passes (records 1 to `done`,
// no end met) have been run already, and the walk goes on from there.
int WalkQuoteFile(RunState& state, int limit, int current, int done = 0) {
  SequentialFiles& files = state.Files;
  const int quoteFile = state.QuoteFile;
  int next = done > 0 ? done + 1 : current;
  int recordsRead = done;  // the number of the record last read
  state.LoopIndex = static_cast<std::int16_t>(done + 1);
  int pass = done + 1;
  while (pass <= limit) {
    state.LoopIndex = static_cast<std::int16_t>(pass);
    if (pass < limit) {
      // Passes `pass` up to the one before the last, as far as the file goes.
      const int passed = files.SkipLines(quoteFile, limit - pass);
      if (passed > 0) {
        recordsRead += passed;
        pass += passed;
        next = limit + 1;
        continue;
      }
    } else if (files.TryReadLine(quoteFile, state.QuoteRecord)) {
      ++recordsRead;
      next = limit + 1;
      ++pass;
      continue;
    }
    // The end of the file, met by pass `pass`.
    const int recordCount = recordsRead;
    files.Rewind(quoteFile);
    files.ReadLine(quoteFile, state.QuoteRecord);  // an empty file fails here
    recordsRead = 1;
    next = kCounterAfterWrap;
    if (recordCount > 0) pass += (limit - pass) / recordCount * recordCount;
    ++pass;
  }
  state.QuoteRecordLine = recordsRead;
  return next;
}

// A counter below 1 shows no quotation and writes 0, so every later run
// does the same: nothing in the bulletin tells why.
void WarnOfCounter(RunState& state, bool digit) {
  if (state.CounterValue > 0) return;
  Diagnostic warning{.subject = kCounterFileName};
  if (!digit) {
    warning.what = "the counter file holds no digit, so it reads as 0";
  } else {
    warning.what = "the counter is " + std::to_string(state.CounterValue);
  }
  warning.what += ": no quotation is shown and the counter stays 0; write 1 into the file to start the rotation";
  state.End.Warn(std::move(warning));
}

std::size_t NthDelimiter(std::string_view record, int n) {
  std::size_t at = record.find(static_cast<char>(kFieldDelimiter));
  for (int found = 1; found < n; ++found) at = record.find(static_cast<char>(kFieldDelimiter), at + 1);
  return at;
}

// Opens the counter file afresh under its number, for a read under the lock.
void ReopenCounterFile(RunState& state) {
  state.Files.Close(state.CounterFile);
  state.CounterFile = static_cast<std::int16_t>(state.Files.FreeFileNumber());
  state.Files.OpenInput(Text(kCounterFileName), state.CounterFile, CounterFileRole());
}

}  // namespace

FileRole CounterFileRole() {
  return FileRole{.description = "the counter file in the current directory"};
}

void SelectQuotation(RunState& state) {
  SequentialFiles& files = state.Files;
  struct stat locked {};
  const CounterLockTry first = TryCounterLock(state, locked);
  bool digit = false;
  int next = state.NextCounterValue;
  if (first == CounterLockTry::kHeld) {
    // The lock came at once: the counter is read once, under it, and the
    // walk runs under it too. A walk that stalls holds the others no longer
    // than their wait for the lock, after which they fail with 70.
    if (!files.FreshOnFile(state.CounterFile, locked)) ReopenCounterFile(state);
    state.CounterValue = files.ReadInteger(state.CounterFile, digit);
    next = WalkQuoteFile(state, state.CounterValue, state.NextCounterValue);
  } else {
    // Another holds the lock: a first look at the counter, without it, and
    // the walk to the record it names, so a walk that stalls (a FIFO whose
    // writer stopped, a slow disk) holds no other run up. What this look
    // gives is only a guess, checked under the lock; where it cannot be
    // read, the lock's read says why.
    const std::optional<std::int16_t> guess = files.TryReadInteger(state.CounterFile);
    if (guess) {
      state.CounterValue = *guess;
      // The limit is taken once; a counter below 1 runs no pass, reads
      // nothing and leaves the record empty and the next counter at 0.
      next = WalkQuoteFile(state, *guess, state.NextCounterValue);
    }
    // Under the lock, held from here to the stored counter, the counter is
    // read again. When another run has moved it on since the guess, the
    // walk goes on to the value found (or starts again from the first
    // record) still under the lock, so each value is taken by one run alone
    // and no run is sent back to wait again. The try above was this run's
    // one try: the lock is waited for at once.
    LockCounterFile(state, first == CounterLockTry::kBusy ? LockTry::kWaitAtOnce : LockTry::kTryFirst);
    ReopenCounterFile(state);
    const std::int16_t now = files.ReadInteger(state.CounterFile, digit);
    if (!guess || now != *guess) {
      const int walked = guess ? *guess : 0;
      // Onward from where the walk stands when it read records 1 to
      // `walked` without meeting an end, which a FIFO needs; otherwise from
      // the start.
      const bool onward = walked >= 1 && now > walked && state.QuoteRecordLine == walked;
      if (now < 1) state.QuoteRecord.Clear();  // no pass: no record
      if (!onward && walked >= 1 && now >= 1) files.Rewind(state.QuoteFile);
      state.CounterValue = now;
      next = WalkQuoteFile(state, now, state.NextCounterValue, onward ? walked : 0);
    }
  }
  WarnOfCounter(state, digit);
  // Only a counter of 32767 on a record other than the first gets here; the
  // counter file is still open for reading and keeps its value.
  if (next > std::numeric_limits<std::int16_t>::max()) {
    throw RunTimeError::With(failure::kOverflow, kNextCounterOverflowLocation, [] {
      return Diagnostic{.subject = kCounterFileName,
                        .what = "the counter 32767 would go on to 32768, beyond the largest counter; "
                                "write 1 into the file to start the rotation again"};
    });
  }
  state.NextCounterValue = static_cast<std::int16_t>(next);
  files.Close(state.CounterFile);
  state.CounterFile = static_cast<std::int16_t>(files.FreeFileNumber());
  files.OpenOutput(Text(kCounterFileName), state.CounterFile, SequentialFiles::kDefaultRecordLength,
                   CounterFileRole());
  files.WriteInteger(state.CounterFile, state.NextCounterValue);
  // Stored at once, and only then the lock given up: the next run reads
  // the new counter, and nothing this run does later (drawing on a stopped
  // terminal, waiting for a key) holds the other runs up.
  files.Close(state.CounterFile);
  ReleaseCounterLock(state);
  if (state.QuoteRecordLine > 0) WarnOfRecord(state);
}

void WarnOfRecord(RunState& state) {
  const std::string_view record = state.QuoteRecord.Bytes();
  const auto warn = [&state](std::string what) {
    state.End.Warn(Diagnostic{.subject = std::string(state.QuoteName.Bytes()), .line = state.QuoteRecordLine,
                              .what = std::move(what)});
  };
  if (record.find('\n') != std::string_view::npos) {
    warn("the record holds a bare LF (an LF without CR, which does not end a line): is the file's line end "
         "CR LF?");
    if (LooksLikeFortuneText(record)) warn(FortuneFileAdvice(std::string(state.QuoteName.Bytes())));
  }
  if (record.empty()) warn("the record is empty, so the bulletin shows no quotation");
  // Text after the attribution's own delimiter is never shown; an empty
  // field there loses nothing.
  const auto fields = std::count(record.begin(), record.end(), static_cast<char>(kFieldDelimiter)) + 1;
  const std::size_t lastText = record.find_last_not_of(static_cast<char>(kFieldDelimiter));
  if (fields > kAttributionField && lastText != std::string_view::npos &&
      lastText > NthDelimiter(record, kAttributionField)) {
    warn("the record has " + std::to_string(fields) +
         " fields; only fields 1 to 7 are shown (six quotation lines and the attribution)");
  }
}

}  // namespace dictumix
