#include "quotes/check.h"

#include "quotes/check_configuration.h"
#include "quotes/check_counter.h"
#include "quotes/check_records.h"
#include "quotes/check_run_files.h"
#include "quotes/check_shared_rotation.h"
#include "quotes/quote_file_writer.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix::quotes {

void CheckSetUp(SetUp& setUp, Report& report) {
  if (!ReadConfigurationAsRun(setUp, report)) return;
  CheckHeaderAndSubtitle(setUp, report);
  CheckNames(setUp, report);
  CheckDisplayFiles(setUp, report);
  OpenQuoteAndCounter(setUp, report);
  CheckSameFiles(setUp, report);
  CheckSharedRotation(setUp, report);
  CheckRecords(setUp, report);
  CheckCounter(setUp, report);
  setUp.files.CloseAll();
}

int RunCheck(const std::string& configName, const Streams& streams) {
  SetUp setUp(configName);
  Report report;
  CheckSetUp(setUp, report);
  if (!WriteAll(streams.output, report.Text())) return kExitFailed;
  return report.Problems() > 0 ? kExitFailed : kExitOk;
}

}  // namespace dictumix::quotes
