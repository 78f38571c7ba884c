#include "quotes/show.h"

#include "driver/program.h"
#include "quotes/check.h"
#include "quotes/messages.h"
#include "quotes/quote_file_writer.h"

namespace dictumix::quotes {

int RunShow(const std::string& configName, std::optional<int> record, const Streams& streams) {
  SetUp setUp(configName, record ? CheckScope::kRecord : CheckScope::kNextRunsRecord, record.value_or(0));
  Report report;
  CheckSetUp(setUp, report);
  if (record && setUp.allRead && *record > setUp.records) {
    Messages messages;
    messages.Say(setUp.named[2].name + ": no record " + std::to_string(*record) + ": the quote file holds " +
                 std::to_string(setUp.records) + (setUp.records == 1 ? " record" : " records"));
    messages.Flush(streams.error);
    return kExitFailed;
  }
  const int shown = record.value_or(setUp.nextRecord);
  if (shown < 1) {
    // Nothing tells which record a run would show: everything found counts.
    WriteAll(streams.error, report.Text());
    return kExitFailed;
  }
  if (report.ProblemsFor(shown) > 0) {
    WriteAll(streams.error, report.ProblemTextFor(shown));
    return kExitFailed;
  }
  // The preview gives every warning of a run showing this record, as that
  // run gives it; check's warnings of the set-up and the record add none
  // that such a run gives and are left to check, so show's standard error
  // is the run's.
  return RunPreview(Text(configName), shown, streams.input, streams.output, streams.error);
}

}  // namespace dictumix::quotes
