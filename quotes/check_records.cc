#include "quotes/check_records.h"

#include <algorithm>
#include <string_view>

#include "inputs/quote_record.h"
#include "quotes/check_text.h"
#include "runtime/base/failure_messages.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix::quotes {

namespace {

// How a warning of a quotation line too wide goes on, in the run's words.
std::string CutAtTheFrame() {
  return " characters wide; at most " + std::to_string(kWidestFramedText) +
         " fit, the rest covers the frame's right border or is cut";
}

// True when `record` holds text after the delimiter that ends its last
// shown field, which no run shows (an empty field there loses nothing).
bool TextAfterTheLastShownField(std::string_view record) {
  std::size_t at = std::string_view::npos;
  for (int found = 0; found < kRecordFields; ++found) {
    at = record.find(static_cast<char>(kFieldDelimiter), at == std::string_view::npos ? 0 : at + 1);
    if (at == std::string_view::npos) return false;
  }
  return record.find_first_not_of(static_cast<char>(kFieldDelimiter), at) != std::string_view::npos;
}

// Reports what the run showing record `number`, at line `at` of the quote
// file, fails on or warns of, in the run's words.
void CheckFields(const SetUp& setUp, Report& report, const Text& record, int number, int at) {
  const std::string& file = setUp.named[2].name;
  const std::string_view bytes = record.Bytes();
  if (bytes.empty()) report.Warning(file, at, "the record is empty, so the bulletin shows no quotation", number);
  if (TextAfterTheLastShownField(bytes)) {
    const auto fields = std::count(bytes.begin(), bytes.end(), static_cast<char>(kFieldDelimiter)) + 1;
    report.Warning(file, at,
                   "the record has " + std::to_string(fields) + " fields; only fields 1 to " +
                       std::to_string(kRecordFields) + " are shown (six quotation lines and the attribution)",
                   number);
  }
  const Text delimiter = Text::FromByte(kFieldDelimiter);
  for (int n = 1; n <= kFrameQuotationLines; ++n) {
    const int width = ExtractField(record, delimiter, n).Length();
    if (width > kWidestFramedText) {
      report.Warning(file, at,
                            "quotation line " + std::to_string(n) + " is " + std::to_string(width) + CutAtTheFrame(),
                            number);
    }
  }
  const int attribution = ExtractField(record, delimiter, kAttributionField).Length();
  if (attribution > kFrameTextWidth) {
    report.Problem(file, at,
                   "record " + std::to_string(number) + ": the attribution is " + std::to_string(attribution) +
                       " characters wide, at most " + std::to_string(kFrameTextWidth) +
                       " fit: the run showing it fails with \"" + FailureMessage(failure::kIllegalFunctionCall) +
                       "\"",
                   number);
  }
}

// Judges record `number`, read as `record`, at line `at`.
void JudgeRecord(const SetUp& setUp, Report& report, const Text& record, int number, int at) {
  bool lfReported = false;  // kept for a configuration only
  CheckTextBytes(report,
                 TextLine{.file = setUp.named[2].name, .kind = TextFile::kQuoteFile, .editorLine = at, .text = record,
                          .first = number == 1, .shown = true, .what = "record " + std::to_string(number),
                          .record = number},
                 lfReported);
  CheckFields(setUp, report, record, number, at);
}

// Reports that record `number`, at line `at`, cannot be read with `error`:
// a problem of every run that reads it, which includes the one showing
// record `shown`.
void Unreadable(const SetUp& setUp, Report& report, int number, int at, const RunTimeError& error, int shown) {
  report.Problem(setUp.named[2].name, at,
                 "record " + std::to_string(number) + " cannot be read: the run reaching it fails with \"" +
                     FailureMessage(error.Number()) + "\"",
                 shown);
}

// Reports a quote file read to its end that holds no record.
void CheckSomeRecord(const SetUp& setUp, Report& report) {
  if (setUp.allRead && setUp.records == 0) {
    report.Problem(setUp.named[2].name, 1, "the quote file holds no record: " + RunFails(failure::kInputPastEnd));
  }
}

}  // namespace

void CheckRecords(SetUp& setUp, Report& report) {
  if (!setUp.quoteFile) return;
  PhysicalLines physical;
  Text record;
  try {
    while (setUp.files.TryReadLine(*setUp.quoteFile, record)) {
      const int number = ++setUp.records;
      JudgeRecord(setUp, report, record, number, physical.Next());
      physical.Advance(record);
    }
    setUp.allRead = true;
  } catch (const RunTimeError& error) {
    Unreadable(setUp, report, setUp.records + 1, physical.Next(), error, setUp.records + 1);
  }
  CheckSomeRecord(setUp, report);
}

bool CheckRecordAsRun(SetUp& setUp, Report& report, int record) {
  if (!setUp.quoteFile) return false;
  SequentialFiles& files = setUp.files;
  const int file = *setUp.quoteFile;
  int passed = 0;
  try {
    passed = files.SkipLines(file, record - 1);
  } catch (const RunTimeError&) {
    // Which record stopped the run: passed over again one at a time.
    files.Rewind(file);
    for (int number = 1;; ++number) {
      try {
        if (files.SkipLines(file, 1) == 0) return false;
      } catch (const RunTimeError& error) {
        Unreadable(setUp, report, number, number, error, record);
        return false;
      }
    }
  }
  Text shown;
  try {
    if (passed == record - 1 && files.TryReadLine(file, shown)) {
      JudgeRecord(setUp, report, shown, record, record);
      return true;
    }
  } catch (const RunTimeError& error) {
    Unreadable(setUp, report, record, record, error, record);
    return false;
  }
  setUp.records = passed;
  setUp.allRead = true;
  CheckSomeRecord(setUp, report);
  return false;
}

}  // namespace dictumix::quotes
