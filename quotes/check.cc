#include "quotes/check.h"

#include "quotes/check_configuration.h"
#include "quotes/check_counter.h"
#include "quotes/check_records.h"
#include "quotes/check_run_files.h"
#include "quotes/check_shared_rotation.h"
#include "quotes/quote_file_writer.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix::quotes {

namespace {

// The counter, then the records up to the one it selects, as a run reads
// them: once the file ends before the counter, its records are known and
// the walk starts again at the first for the record selected.
void CheckNextRunsRecord(SetUp& setUp, Report& report) {
  const std::optional<int> counter = ReadCounterAsRun(setUp, report);
  if (!counter || !setUp.quoteFile) return;
  int shown = *counter;
  if (!CheckRecordAsRun(setUp, report, shown)) {
    if (!setUp.allRead || setUp.records == 0) return;
    shown = (*counter - 1) % setUp.records + 1;
    try {
      setUp.files.Rewind(*setUp.quoteFile);
    } catch (const RunTimeError&) {
      return;  // a regular file, which was read already, rewinds
    }
    if (!CheckRecordAsRun(setUp, report, shown)) return;
  }
  JudgeSelection(setUp, report, *counter, shown);
}

}  // namespace

void CheckSetUp(SetUp& setUp, Report& report) {
  if (!ReadConfigurationAsRun(setUp, report)) return;
  CheckHeaderAndSubtitle(setUp, report);
  CheckNames(setUp, report);
  CheckDisplayFiles(setUp, report);
  OpenQuoteAndCounter(setUp, report);
  CheckSameFiles(setUp, report);
  switch (setUp.scope) {
    case CheckScope::kEverything:
      CheckSharedRotation(setUp, report);
      CheckRecords(setUp, report);
      CheckCounter(setUp, report);
      break;
    case CheckScope::kNextRunsRecord:
      CheckNextRunsRecord(setUp, report);
      break;
    case CheckScope::kRecord:
      CheckRecordAsRun(setUp, report, setUp.record);
      break;
  }
  setUp.files.CloseAll();
}

int RunCheck(const std::string& configName, const Streams& streams) {
  SetUp setUp(configName);
  Report report;
  CheckSetUp(setUp, report);
  // A report that cannot be written counts as a failure, even with no problem found.
  if (!WriteAll(streams.output, report.Text())) return kExitFailed;
  return report.Problems() > 0 ? kExitFailed : kExitOk;
}

}  // namespace dictumix::quotes
