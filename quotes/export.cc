#include "quotes/export.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "inputs/quote_record.h"
#include "quotes/fortune_format.h"
#include "quotes/messages.h"
#include "quotes/quote_file_writer.h"
#include "runtime/base/cp437.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/files/sequential_files.h"

namespace dictumix::quotes {

namespace {

// The text gathered before it is written: a few records' worth, so memory
// stays the same at any size of quote file.
constexpr std::size_t kWriteBlock = 64 * 1024;

// The fortune-format text of one record, with a line end after each line.
void AppendRecordAsFortune(const Text& record, std::vector<std::string>& lines, std::string& out) {
  const Text delimiter = Text::FromByte(kFieldDelimiter);
  lines.clear();
  for (int n = 1; n <= kFrameQuotationLines; ++n) {
    const Text field = ExtractField(record, delimiter, n);
    if (field.Empty()) continue;
    std::string& line = lines.emplace_back();
    if (field.Bytes().find_first_not_of(' ') != std::string_view::npos) AppendCp437AsUtf8(field.Bytes(), line);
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

// True when the standard output `fd` is the regular file `name`, which
// the text would be appended to while it is read, for ever.
bool OutputIsTheQuoteFile(int fd, const std::string& name) {
  struct stat output {};
  struct stat quotes {};
  return fstat(fd, &output) == 0 && S_ISREG(output.st_mode) && stat(name.c_str(), &quotes) == 0 &&
         output.st_dev == quotes.st_dev && output.st_ino == quotes.st_ino;
}

}  // namespace

int RunExport(const std::string& name, const Streams& streams) {
  Messages messages;
  if (OutputIsTheQuoteFile(streams.output, name)) {
    messages.Say("standard output: the standard output is the quote file " + name + ", which export reads");
    messages.Flush(streams.error);
    return kExitFailed;
  }
  SequentialFiles files;
  std::string text;
  text.reserve(kWriteBlock + 4 * 1024);
  std::vector<std::string> lines;
  int records = 0;
  const auto write = [&] {
    if (WriteAll(streams.output, text)) {
      text.clear();
      return true;
    }
    messages.Say(std::string("cannot write the standard output: ") + std::strerror(errno));
    messages.Flush(streams.error);
    return false;
  };
  try {
    const int file = files.FreeFileNumber();
    files.OpenInput(Text(name), file);
    Text record;
    while (files.TryReadLine(file, record)) {
      if (records > 0) text.append("%\n");
      ++records;
      AppendRecordAsFortune(record, lines, text);
      if (text.size() >= kWriteBlock && !write()) return kExitFailed;
    }
    files.CloseAll();
  } catch (const RunTimeError& error) {
    // What was read before stays written: the records up to the one named.
    if (!write()) return kExitFailed;
    const std::string where = records == 0 ? name : name + ":" + std::to_string(records + 1);
    messages.Say(where + ": cannot be read: " + error.what());
    messages.Flush(streams.error);
    return kExitFailed;
  }
  return write() ? kExitOk : kExitFailed;
}

}  // namespace dictumix::quotes
