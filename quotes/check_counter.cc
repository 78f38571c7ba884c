#include "quotes/check_counter.h"

#include <cstdint>
#include <limits>

#include "inputs/rotation_counter.h"
#include "runtime/base/failure_messages.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix::quotes {

namespace {

// The first line of the counter file as a run would read it, to show what
// a counter without a digit holds; empty when it cannot be read.
Text FirstLine(SequentialFiles& files) {
  Text first;
  try {
    const int number = files.FreeFileNumber();
    files.OpenInput(Text(kCounterFileName), number);
    files.TryReadLine(number, first);
    files.Close(number);
  } catch (const RunTimeError&) {
  }
  return first;
}

}  // namespace

void CheckCounter(SetUp& setUp, Report& report) {
  if (!setUp.counterFile) return;
  std::int16_t value = 0;
  bool digit = false;
  try {
    value = setUp.files.ReadInteger(*setUp.counterFile, digit);
  } catch (const RunTimeError& error) {
    const std::string why = error.Number() == failure::kInputPastEnd ? "holds no number, it is empty: "
                                                                      : "holds a number outside -32768 to 32767: ";
    report.Problem(kCounterFileName, 1, why + RunFails(error.Number()));
    return;
  }
  if (!digit) {
    report.Problem(kCounterFileName, 1,
                   "holds no number: " + Quoted(FirstLine(setUp.files).Bytes()) +
                       " reads as 0, so every run shows no quotation and the counter stays 0");
    return;
  }
  if (value <= 0) {
    report.Problem(kCounterFileName, 1,
                   "the counter is " + std::to_string(value) +
                       ", out of range: every run shows no quotation and the counter stays 0; write 1 to start");
    return;
  }
  if (!setUp.allRead || setUp.records == 0) return;
  const int shown = (value - 1) % setUp.records + 1;
  if (value == std::numeric_limits<std::int16_t>::max() && shown != 1) {
    report.Problem(kCounterFileName, 1,
                   std::string("the counter is 32767, out of range: the next run fails with \"") +
                       FailureMessage(failure::kOverflow) + "\"");
    return;
  }
  setUp.nextRecord = shown;
  report.Note(std::string(kCounterFileName) + ": next run shows record " + std::to_string(shown) + " of " +
              std::to_string(setUp.records));
}

}  // namespace dictumix::quotes
