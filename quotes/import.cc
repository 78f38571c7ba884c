#include "quotes/import.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "quotes/fitting.h"
#include "quotes/fortune_format.h"
#include "quotes/quote_file_writer.h"
#include "quotes/record_format.h"
#include "runtime/system_calls.h"

namespace dictumix::quotes {

namespace {

constexpr char kStandardInputName[] = "(standard input)";

// The whole content of `fd` into `out`; false with errno set on a failure.
bool ReadAll(int fd, std::string& out) {
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t got = ReadRetrying(fd, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) return false;
    out.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

// Reads the input `name` ("-" and no name: the standard input); false with
// the system's message in `error`.
bool ReadInput(const std::string& name, int standardInput, std::string& out, std::string& error) {
  if (name == "-") {
    if (ReadAll(standardInput, out)) return true;
    error = std::strerror(errno);
    return false;
  }
  const int fd = OpenRetrying(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool ok = ReadAll(fd, out);
  const int saved = errno;
  CloseDescriptor(fd);
  if (!ok) error = std::strerror(saved == 0 ? EIO : saved);
  return ok;
}

std::string Summary(int found, int kept, const std::array<int, kLeftOutReasonCount>& leftOut, int shortened) {
  std::string text = "kept " + std::to_string(kept) + " of " + std::to_string(found) + " quotations";
  if (kept < found) {
    text += "; left out " + std::to_string(found - kept) + ":";
    const char* separator = " ";
    for (int r = 0; r < kLeftOutReasonCount; ++r) {
      if (leftOut[static_cast<std::size_t>(r)] == 0) continue;
      text += separator + std::to_string(leftOut[static_cast<std::size_t>(r)]) + " " +
              ReasonSummary(static_cast<LeftOutReason>(r));
      separator = ", ";
    }
  }
  if (shortened > 0) {
    text += "; " + std::to_string(shortened) + (shortened == 1 ? " attribution" : " attributions") + " shortened";
  }
  return text;
}

}  // namespace

int RunImport(const ImportRequest& request, const Streams& streams) {
  Messages messages;
  std::vector<std::string> inputs = request.inputs;
  if (inputs.empty()) inputs.emplace_back("-");
  std::string quoteFile;
  int found = 0;
  int kept = 0;
  int shortened = 0;
  std::array<int, kLeftOutReasonCount> leftOut{};
  for (const std::string& input : inputs) {
    const std::string shownName = input == "-" ? kStandardInputName : input;
    std::string text;
    std::string error;
    if (!ReadInput(input, streams.input, text, error)) {
      messages.Say(shownName + ": cannot be read: " + error);
      messages.Say("no quote file written");
      messages.Flush(streams.error);
      return kExitFailed;
    }
    const std::vector<SourceQuotation> quotations =
        request.oneQuotationPerLine ? ParseQuotationLines(text) : ParseFortunes(text);
    for (const SourceQuotation& source : quotations) {
      ++found;
      const std::string where = shownName + ":" + std::to_string(source.line) + ": ";
      const FitOutcome outcome = FitQuotation(source);
      if (!outcome.kept) {
        ++leftOut[static_cast<std::size_t>(outcome.reason)];
        messages.Say(where + "left out: " + outcome.detail);
        continue;
      }
      ++kept;
      if (outcome.quotation.attributionWidthBefore > 0) {
        ++shortened;
        messages.Say(where + "attribution shortened from " + std::to_string(outcome.quotation.attributionWidthBefore) +
                     " to " + std::to_string(outcome.quotation.attribution.size()) + " characters, at a word boundary");
      }
      AppendQuoteRecord(outcome.quotation, quoteFile);
    }
  }
  messages.Say(Summary(found, kept, leftOut, shortened));
  if (kept == 0) {
    messages.Say(found == 0 ? "no quotation found; no quote file written" : "no quote file written");
    messages.Flush(streams.error);
    return kExitFailed;
  }
  if (request.outputName.empty()) {
    if (!WriteAll(streams.output, quoteFile)) {
      messages.Say(std::string("cannot write the standard output: ") + std::strerror(errno));
      messages.Flush(streams.error);
      return kExitFailed;
    }
  } else {
    std::string error;
    if (!ReplaceOutputFile(request.outputName, quoteFile, error)) {
      messages.Say(request.outputName + ": cannot be written: " + error);
      messages.Flush(streams.error);
      return kExitFailed;
    }
  }
  messages.Flush(streams.error);
  return kExitOk;
}

}  // namespace dictumix::quotes
