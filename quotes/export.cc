#include "quotes/export.h"

#include "inputs/quote_record.h"
#include "quotes/fitted_quotation.h"
#include "quotes/fortune_format.h"
#include "quotes/quote_file_writer.h"
#include "runtime/base/cp437.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/files/sequential_files.h"

namespace dictumix::quotes {

namespace {

// The fortune-format text of one record, with a line end after each line.
void AppendRecordAsFortune(const Text& record, std::string& out) {
  const Text delimiter = Text::FromByte(kFieldDelimiter);
  std::vector<std::string> lines;
  for (int n = 1; n <= kQuotationLines; ++n) {
    const Text field = ExtractField(record, delimiter, n);
    if (field.Empty()) continue;
    std::string line;
    if (field.Bytes().find_first_not_of(' ') != std::string_view::npos) AppendCp437AsUtf8(field.Bytes(), line);
    lines.push_back(std::move(line));
  }
  const Text attribution = ExtractField(record, delimiter, kAttributionField);
  for (const std::string& line : lines) {
    out.append(line);
    out.push_back('\n');
  }
  if (!attribution.Empty()) {
    out.append("\t\t-- ");
    AppendCp437AsUtf8(attribution.Bytes(), out);
    out.push_back('\n');
  } else if (AttributionStart(lines) < lines.size()) {
    // The last lines would be taken for an attribution: say there is none.
    out.append("--\n");
  }
}

}  // namespace

int RunExport(const std::string& name, const Streams& streams) {
  Messages messages;
  SequentialFiles files;
  std::string text;
  int records = 0;
  try {
    const int file = files.FreeFileNumber();
    files.OpenInput(Text(name), file);
    Text record;
    while (files.TryReadLine(file, record)) {
      if (records > 0) text.append("%\n");
      ++records;
      AppendRecordAsFortune(record, text);
    }
    files.CloseAll();
  } catch (const RunTimeError& error) {
    const std::string where = records == 0 ? name : name + ":" + std::to_string(records + 1);
    messages.Say(where + ": cannot be read: " + error.what());
    messages.Flush(streams.error);
    return kExitFailed;
  }
  if (!WriteAll(streams.output, text)) {
    messages.Say("cannot write the standard output");
    messages.Flush(streams.error);
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace dictumix::quotes
