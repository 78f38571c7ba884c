#include "quotes/check_counter.h"

#include <cstdint>
#include <limits>

#include "inputs/rotation_counter.h"
#include "runtime/base/failure_messages.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix::quotes {

namespace {

// How the run's warning of a counter that shows nothing ends.
constexpr char kShowsNothing[] =
    ": no quotation is shown and the counter stays 0; write 1 into the file to start the rotation";

// The first line of the counter file as a run would read it, to show what
// a counter without a digit holds; empty when it cannot be read.
Text FirstLine(SequentialFiles& files) {
  Text first;
  try {
    // Opened again under a number of its own, because ReadInteger has already read from the
    // counter file that is open.
    const int number = files.FreeFileNumber();
    files.OpenInput(Text(kCounterFileName), number);
    files.TryReadLine(number, first);
    files.Close(number);
  } catch (const RunTimeError&) {
  }
  return first;
}

// Why the run fails on its counter, in its own words.
std::string Reason(const RunTimeError& error) {
  if (const Diagnostic* detail = error.Detail(); detail != nullptr && !detail->what.empty()) return detail->what;
  return FailureMessage(error.Number());
}

}  // namespace

std::optional<int> ReadCounterAsRun(SetUp& setUp, Report& report) {
  if (!setUp.counterFile) return std::nullopt;
  std::int16_t value = 0;
  bool digit = false;
  try {
    value = setUp.files.ReadInteger(*setUp.counterFile, digit);
  } catch (const RunTimeError& error) {
    report.Problem(kCounterFileName, 1, Reason(error) + ": " + RunFails(error.Number()));
    return std::nullopt;
  }
  if (!digit) {
    report.Warning(kCounterFileName, 1,
                   std::string("the counter file holds no digit, so it reads as 0") + kShowsNothing + " (it holds " +
                       Quoted(FirstLine(setUp.files).Bytes()) + ")");
    return std::nullopt;
  }
  if (value <= 0) {
    report.Warning(kCounterFileName, 1, "the counter is " + std::to_string(value) + kShowsNothing);
    return std::nullopt;
  }
  return value;
}

void JudgeSelection(SetUp& setUp, Report& report, int counter, int shown) {
  if (counter == std::numeric_limits<std::int16_t>::max() && shown != 1) {
    report.Problem(kCounterFileName, 1,
                   std::string("the counter is 32767, out of range: the next run fails with \"") +
                       FailureMessage(failure::kOverflow) + "\"");
    return;
  }
  setUp.nextRecord = shown;
}

void CheckCounter(SetUp& setUp, Report& report) {
  const std::optional<int> counter = ReadCounterAsRun(setUp, report);
  if (!counter || !setUp.allRead || setUp.records == 0) return;
  JudgeSelection(setUp, report, *counter, (*counter - 1) % setUp.records + 1);
  if (setUp.nextRecord == 0) return;
  report.Note(std::string(kCounterFileName) + ": next run shows record " + std::to_string(setUp.nextRecord) + " of " +
              std::to_string(setUp.records));
}

}  // namespace dictumix::quotes
