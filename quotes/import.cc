/*
 * Turns one or more text inputs into a single quote file and reports on the error stream what was
 * left out or changed. RunImport opens every input, then takes quotations one at a time from a
 * reader for each input, passes them through one shared fitter and hands the kept ones to the
 * output. Counts collects the totals for the closing summary, while messages are held and flushed
 * in batches. Success needs every input read to its end, at least one quotation kept and the
 * output's Finish to succeed.
 */
#include "quotes/import.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "quotes/fitting.h"
#include "quotes/fortune_format.h"
#include "quotes/messages.h"
#include "quotes/quote_file_output.h"
#include "runtime/base/cp437.h"
#include "runtime/base/system_calls.h"
#include "runtime/base/utf8.h"

namespace dictumix::quotes {

namespace {

constexpr char kStandardInputName[] = "(standard input)";
// The most messages held before they are written out, so that their memory
// stays flat over an input with many quotations left out.
constexpr int kMessagesHeld = 512;

// An input opened for reading.
struct Input {
  std::string shownName;  // its name in messages
  int fd = -1;            // its descriptor
  bool owned = false;     // true when it is closed here
};

// What import counted, for the summary.
struct Counts {
  int found = 0;
  int kept = 0;
  int shortened = 0;
  int linesChanged = 0;
  int respelled = 0;  // characters
  std::array<int, kLeftOutReasonCount> leftOut{};
};

std::string Summary(const Counts& counts) {
  std::string text = "kept " + std::to_string(counts.kept) + " of " + std::to_string(counts.found) + " quotations";
  if (counts.kept < counts.found) {
    text += "; left out " + std::to_string(counts.found - counts.kept) + ":";
    const char* separator = " ";
    // The reasons' values serve as indexes into leftOut, so they must run from 0 to
    // kLeftOutReasonCount - 1 without gaps.
    for (int r = 0; r < kLeftOutReasonCount; ++r) {
      const int n = counts.leftOut[static_cast<std::size_t>(r)];
      if (n == 0) continue;
      text += separator + std::to_string(n) + " " + ReasonSummary(static_cast<LeftOutReason>(r));
      separator = ", ";
    }
  }
  if (counts.linesChanged > 0) text += "; " + std::to_string(counts.linesChanged) + " with line breaks changed";
  if (counts.respelled > 0) {
    text += "; " + std::to_string(counts.respelled) + (counts.respelled == 1 ? " character" : " characters") +
            " respelled";
  }
  if (counts.shortened > 0) {
    text += "; " + std::to_string(counts.shortened) + (counts.shortened == 1 ? " attribution" : " attributions") +
            " shortened";
  }
  return text;
}

// The code page 437 bytes `bytes` in UTF-8, for a message.
std::string Utf8Of(std::string_view bytes) {
  std::string text;
  // The cast keeps bytes from 128 up from turning negative where char is signed.
  for (const char byte : bytes) AppendUtf8(Cp437CodePoint(static_cast<unsigned char>(byte)), text);
  return text;
}

// The message for a kept quotation whose line breaks were changed.
std::string LineChangeMessage(const FittedQuotation& quotation) {
  // One source line filled into three gives " (1 line became 3)".
  const std::string counts = " (" + std::to_string(quotation.sourceLines) +
                             (quotation.sourceLines == 1 ? " line became " : " lines became ") +
                             std::to_string(quotation.lineCount) + ")";
  if (quotation.lineChange == LineChange::kWrapped) {
    return "line breaks changed: a paragraph with a line longer than 76 characters wrapped anew" + counts;
  }
  return "line breaks changed: re-flowed as one paragraph to fit 6 lines" + counts;
}

void CloseInputs(std::vector<Input>& inputs) {
  for (Input& input : inputs) {
    // The standard input is not owned and stays open for the caller.
    if (input.owned) CloseDescriptor(input.fd);
  }
}

}  // namespace

int RunImport(const ImportRequest& request, const Streams& streams) {
  Messages messages;
  std::vector<std::string> names = request.inputs;
  if (names.empty()) names.emplace_back("-");
  // Every input is opened first: one that cannot be opened leaves the
  // output untouched.
  std::vector<Input> inputs;
  for (const std::string& name : names) {
    Input input{name == "-" ? kStandardInputName : name, streams.input, false};
    if (name != "-") {
      // O_NOCTTY keeps a terminal named as input from becoming the controlling terminal.
      input.fd = OpenRetrying(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
      if (input.fd < 0) {
        messages.Say(input.shownName + ": cannot be read: " + std::strerror(errno));
        messages.Say("no quote file written");
        messages.Flush(streams.error);
        // The input that failed is not in the list yet and has no descriptor; this closes those
        // opened before it.
        CloseInputs(inputs);
        return kExitFailed;
      }
      input.owned = true;
    }
    inputs.push_back(std::move(input));
  }

  QuotationFitter fitter(FitRules{request.keepLines});
  const QuotationLayout layout = request.oneQuotationPerLine ? QuotationLayout::kLines : QuotationLayout::kFortunes;
  QuoteFileOutput output(streams.output, request.outputName);
  Counts counts;
  SourceQuotation source;
  int held = 0;  // messages said since the last flush
  auto say = [&messages, &held](std::string_view text) {
    messages.Say(text);
    ++held;
  };
  std::string error;
  // These two flags part the ways of failing: `written` turns false when the output fails, with
  // the cause in `error`, and `readable` when an input does. The messages at the end depend on
  // which one it was.
  bool written = true;
  bool readable = true;
  for (const Input& input : inputs) {
    QuotationReader reader(input.fd, layout);
    // `written` is tested first, so nothing more is read once the output has failed.
    while (written && reader.Next(source)) {
      ++counts.found;
      // Where the quotation starts, for its messages.
      auto where = [&input, &source] { return input.shownName + ":" + std::to_string(source.line) + ": "; };
      // The outcome belongs to the fitter and is overwritten by the next Fit, so `outcome` and
      // `kept` must be used up within this pass.
      const FitOutcome& outcome = fitter.Fit(source);
      if (!outcome.kept) {
        ++counts.leftOut[static_cast<std::size_t>(outcome.reason)];
        // A character at fault is reported at its own line and column; any other reason points to
        // the line where the quotation starts.
        if (outcome.faultLine > 0) {
          say(input.shownName + ":" + std::to_string(outcome.faultLine) + ":" +
                       std::to_string(outcome.faultColumn) + ": left out: " + outcome.detail);
        } else {
          say(where() + "left out: " + outcome.detail);
        }
      } else {
        ++counts.kept;
        const FittedQuotation& kept = outcome.quotation;
        for (const RespelledCharacter& r : outcome.respelled) {
          std::string shown;
          AppendUtf8(r.character, shown);
          say(input.shownName + ":" + std::to_string(r.line) + ":" + std::to_string(r.column) +
              ": respelled: the character " + shown + " (" + CharacterName(r.character) + ") as \"" +
              Utf8Of(r.form) + "\"");
        }
        // Counts characters, not quotations, and only those of kept quotations.
        counts.respelled += static_cast<int>(outcome.respelled.size());
        if (kept.lineChange != LineChange::kNone) {
          ++counts.linesChanged;
          say(where() + LineChangeMessage(kept));
        }
        if (kept.attributionWidthBefore > 0) {
          ++counts.shortened;
          say(where() + "attribution shortened from " + std::to_string(kept.attributionWidthBefore) + " to " +
                       std::to_string(kept.attribution.size()) + " characters, at a word boundary");
        }
        written = output.Add(kept, error);
      }
      // Checked once for each quotation, so one with many respelled characters can take the number
      // held past 512 before the flush.
      if (held >= kMessagesHeld) {
        messages.Flush(streams.error);
        held = 0;
      }
    }
    // Next returns false at the end of the input and on a failed read alike; only error() tells
    // them apart.
    if (reader.error() != 0) {
      say(input.shownName + ": cannot be read: " + std::strerror(reader.error()));
      readable = false;
    }
    // Either failure ends the whole import, and the inputs that follow are not read.
    if (!written || !readable) break;
  }
  CloseInputs(inputs);
  if (written && readable) {
    messages.Say(Summary(counts));
    // With nothing kept, the function returns before output.Finish and the exit status is a
    // failure, even when all inputs were read well.
    if (counts.kept == 0) {
      messages.Say(counts.found == 0 ? "no quotation found; no quote file written" : "no quote file written");
      messages.Flush(streams.error);
      return kExitFailed;
    }
    // Finish can still fail after every Add succeeded. The summary has been said by then, so the
    // write error below follows it.
    written = output.Finish(error);
    if (written) {
      messages.Flush(streams.error);
      return kExitOk;
    }
  }
  // Reached only after a failure. A write error is named with its cause; a read error was already
  // reported in the loop, so the other branches only say what became of the quote file.
  if (!written) {
    const std::string shown = request.shownOutput.empty() ? "the standard output" : request.shownOutput;
    messages.Say(request.outputName.empty() ? "cannot write " + shown + ": " + error
                                            : request.outputName + ": cannot be written: " + error);
  } else if (!request.outputName.empty() || !output.WroteAny()) {
    messages.Say("no quote file written");
  } else {
    // What already went to the standard output cannot be taken back, so the text says that the
    // quote file there is incomplete.
    messages.Say(request.shownOutput.empty() ? "the quote file on the standard output is not complete"
                                             : "no quote file written");
  }
  messages.Flush(streams.error);
  return kExitFailed;
}

}  // namespace dictumix::quotes
