#include "quotes/check_records.h"

#include <algorithm>
#include <string_view>

#include "inputs/quote_record.h"
#include "quotes/check_text.h"
#include "quotes/fitted_quotation.h"
#include "runtime/base/failure_messages.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix::quotes {

namespace {

// The fields a record may hold: six quotation lines and the attribution.
constexpr int kMaxFields = 7;

// Reports the fields of record `number`, at editor line `at`, that the
// frame cannot show whole.
void CheckFields(const SetUp& setUp, Report& report, const Text& record, int number, int at) {
  const std::string& file = setUp.named[2].name;
  const std::string which = "record " + std::to_string(number);
  const std::string_view bytes = record.Bytes();
  const std::size_t fields =
      1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), static_cast<char>(kFieldDelimiter)));
  if (fields > static_cast<std::size_t>(kMaxFields)) {
    report.Problem(file, at,
                   which + " has " + std::to_string(fields) +
                       " fields, at most 7: the fields after the seventh are never shown",
                   number);
  }
  const Text delimiter = Text::FromByte(kFieldDelimiter);
  for (int n = 1; n <= kQuotationLines; ++n) {
    const int width = ExtractField(record, delimiter, n).Length();
    if (width > kQuotationWidth) {
      report.Problem(file, at,
                     which + ", line " + std::to_string(n) + " is " + std::to_string(width) +
                         " characters long, at most 76 fit in the frame: the rest covers its right border or is cut",
                     number);
    }
  }
  const int attribution = ExtractField(record, delimiter, kAttributionField).Length();
  if (attribution > kAttributionWidth) {
    report.Problem(file, at,
                   which + ": the attribution is " + std::to_string(attribution) +
                       " characters wide, at most 75 fit: the run showing it fails with \"" +
                       FailureMessage(failure::kIllegalFunctionCall) + "\"",
                   number);
  }
}

}  // namespace

void CheckRecords(SetUp& setUp, Report& report) {
  if (!setUp.quoteFile) return;
  const std::string& file = setUp.named[2].name;
  PhysicalLines physical;
  bool lfReported = false;
  Text record;
  try {
    while (setUp.files.TryReadLine(*setUp.quoteFile, record)) {
      const int number = ++setUp.records;
      const int at = physical.Next();
      CheckTextBytes(report,
                     TextLine{.file = file, .kind = TextFile::kQuoteFile, .editorLine = at, .text = record,
                              .first = number == 1, .shown = true, .what = "record " + std::to_string(number),
                              .record = number},
                     lfReported);
      CheckFields(setUp, report, record, number, at);
      physical.Advance(record);
    }
    setUp.allRead = true;
  } catch (const RunTimeError& error) {
    report.Problem(file, physical.Next(),
                   "record " + std::to_string(setUp.records + 1) + " cannot be read: the run reaching it fails with \"" +
                       FailureMessage(error.Number()) + "\"",
                   setUp.records + 1);
  }
  if (setUp.allRead && setUp.records == 0) {
    report.Problem(file, 1, "the quote file holds no record: " + RunFails(failure::kInputPastEnd));
  }
}

}  // namespace dictumix::quotes
