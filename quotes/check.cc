#include "quotes/check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "inputs/quote_record.h"
#include "inputs/rotation_counter.h"
#include "quotes/file_names.h"
#include "quotes/fitting.h"
#include "quotes/quote_file_writer.h"
#include "runtime/cp437.h"
#include "runtime/file_identity.h"
#include "runtime/run_time_error.h"
#include "runtime/sequential_files.h"
#include "runtime/shown_bytes.h"
#include "runtime/utf8.h"

namespace dictumix::quotes {

namespace {

constexpr int kConfigLineCount = 10;
constexpr int kHeaderWidth = 75;
constexpr int kMaxFields = 7;

// The report: problems and notes, in the order they are found.
class Report {
 public:
  // A problem at line `line` of `file`.
  // Names and texts from the files are shown with every byte that could
  // drive a terminal escaped.
  void Problem(const std::string& file, int line, const std::string& message) {
    AppendShown(text_, file);
    text_ += ':';
    text_ += std::to_string(line);
    text_ += ": ";
    AppendShown(text_, message);
    text_ += "\n";
    ++problems_;
  }
  // A line that tells, not a problem.
  void Note(const std::string& text) {
    AppendShown(text_, text);
    text_ += "\n";
  }
  // The number of problems.
  int Problems() const { return problems_; }
  // Everything reported.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  int problems_ = 0;
};

// The bytes as a run shows them, in double quotes.
std::string Quoted(std::string_view bytes) {
  std::string out = "\"";
  AppendCp437AsUtf8(bytes, out);
  out += "\"";
  return out;
}

std::string RunFails(int number) {
  return std::string("every run fails with \"") + FailureMessage(number) + "\"";
}

// A line as the editor counts lines: where each read line starts, counting
// the lone LFs inside the lines before it.
class PhysicalLines {
 public:
  // The editor's line of the next read line.
  int Next() const { return next_; }
  // Counts `line` as read.
  void Advance(const Text& line) {
    for (const char byte : line.Bytes()) {
      if (byte == '\n') ++next_;
    }
    ++next_;
  }

 private:
  int next_ = 1;
};

// Problems of the text of one read line that every file shares: a lone LF,
// a byte order mark at the start, UTF-8 text. `what` names the line.
void CheckTextBytes(Report& report, const std::string& file, int line, const Text& text, bool first,
                    bool textLine, const std::string& what, bool& lfReported) {
  const std::string_view bytes = text.Bytes();
  if (!lfReported && bytes.find('\n') != std::string_view::npos) {
    lfReported = true;
    report.Problem(file, line,
                   "lines end with LF alone, not CR LF: a run reads " + what +
                       " and the lines after it up to the next CR as one line");
  }
  if (first && bytes.starts_with(kByteOrderMark)) {
    report.Problem(file, line, "starts with a UTF-8 byte order mark: a run shows it as " +
                                   Quoted(kByteOrderMark) + "; save the file without it");
    return;
  }
  if (!textLine) return;
  // Field by field, for the delimiter is no UTF-8.
  std::size_t start = 0;
  while (start <= bytes.size()) {
    std::size_t end = bytes.find(static_cast<char>(kFieldDelimiter), start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view field = bytes.substr(start, end - start);
    start = end + 1;
    bool high = false;
    for (const char byte : field) high = high || static_cast<unsigned char>(byte) >= 0x80;
    if (!high || !DecodeUtf8(field).valid) continue;
    std::size_t at = 0;
    while (MultiByteSequenceAt(field, at) == 0) ++at;
    const std::string_view sample = field.substr(at, MultiByteSequenceAt(field, at));
    report.Problem(file, line,
                   what + " holds UTF-8 text: \"" + std::string(sample) + "\" shows as " + Quoted(sample) +
                       "; convert the file to code page 437 (dictumix-quotes import)");
    return;
  }
}

struct NamedFile {
  int line = 0;          // its configuration line
  const char* role = "";  // "ANSI file", ...
  std::string name;      // the name as the line holds it
  int editorLine = 0;    // where the editor shows that line
  bool usable = false;   // true when the name is taken by the file layer
  NameIdentity identity;
};

}  // namespace

int RunCheck(const std::string& configName, const Streams& streams) {
  Report report;
  SequentialFiles files;
  const std::string& config = configName;

  // The configuration file, read as a run reads it.
  std::array<Text, kConfigLineCount + 1> lines;
  std::array<int, kConfigLineCount + 1> editorLines{};
  int linesRead = 0;
  bool lfReported = false;
  try {
    const int file = files.FreeFileNumber();
    files.OpenInput(Text(config), file);
    PhysicalLines physical;
    for (int k = 1; k <= kConfigLineCount; ++k) {
      if (files.AtEnd(file)) {
        editorLines[static_cast<std::size_t>(k)] = linesRead == 0 ? 1 : editorLines[static_cast<std::size_t>(linesRead)];
        continue;
      }
      editorLines[static_cast<std::size_t>(k)] = physical.Next();
      linesRead = k;
      try {
        files.ReadLine(file, lines[static_cast<std::size_t>(k)]);
      } catch (const RunTimeError& error) {
        report.Problem(config, physical.Next(), "line " + std::to_string(k) + " cannot be read: " + RunFails(error.Number()));
        break;
      }
      const Text& line = lines[static_cast<std::size_t>(k)];
      const bool textLine = k == 1 || k == 2 || (k >= 6 && k <= 8);
      CheckTextBytes(report, config, physical.Next(), line, k == 1, textLine, "line " + std::to_string(k), lfReported);
      physical.Advance(line);
    }
    files.Close(file);
  } catch (const RunTimeError& error) {
    report.Problem(config, 1, "cannot open the configuration file: " + RunFails(error.Number()));
    WriteAll(streams.output, report.Text());
    return kExitFailed;
  }
  const auto line = [&lines](int k) -> const Text& { return lines[static_cast<std::size_t>(k)]; };
  const auto editorLine = [&editorLines](int k) { return editorLines[static_cast<std::size_t>(k)]; };

  if (line(1).Length() + line(2).Length() > kHeaderWidth) {
    report.Problem(config, editorLine(1),
                   "header too wide: lines 1 and 2 hold " + std::to_string(line(1).Length() + line(2).Length()) +
                       " characters together, at most 75 fit: " + RunFails(failure::kIllegalFunctionCall));
  }
  if (line(8).Length() > kQuotationWidth) {
    report.Problem(config, editorLine(8),
                   "the subtitle is " + std::to_string(line(8).Length()) +
                       " characters long, at most 76 fit in the frame: the rest covers its right border or is cut");
  }

  // The names of the run's files.
  std::array<NamedFile, 3> named;
  named[0].line = 3;
  named[0].role = "ANSI file";
  named[1].line = 4;
  named[1].role = "plain file";
  named[2].line = 5;
  named[2].role = "quote file";
  for (NamedFile& file : named) {
    file.name = std::string(line(file.line).Bytes());
    file.editorLine = editorLine(file.line);
    const int refusal = NameFailure(file.name);
    if (refusal == failure::kBadFileNameOrNumber) {
      const std::string why = file.line > linesRead
                                  ? "the file ends before line " + std::to_string(file.line) + " as a run reads it"
                                  : "line " + std::to_string(file.line) + " is empty";
      report.Problem(config, file.editorLine, std::string("no ") + file.role + " name, " + why + ": " + RunFails(refusal));
      continue;
    }
    if (file.name.back() == ' ') {
      report.Problem(config, file.editorLine,
                     std::string("the ") + file.role + " name " + Quoted(file.name) +
                         " ends with a blank: a run takes the blank as part of the name");
    }
    if (refusal != 0) {
      report.Problem(config, file.editorLine,
                     std::string("the ") + file.role + " name " + Quoted(file.name) +
                         " is not a valid file name: " + RunFails(refusal));
      continue;
    }
    file.usable = true;
    file.identity = NameIdentity(file.name);
  }
  NamedFile& ansi = named[0];
  NamedFile& plain = named[1];
  NamedFile& quote = named[2];

  for (NamedFile* output : {&ansi, &plain}) {
    if (!output->usable) continue;
    const int refusal = WriteFailure(output->name);
    if (refusal != 0) {
      report.Problem(config, output->editorLine,
                     std::string("the ") + output->role + " " + Quoted(output->name) +
                         " cannot be written: " + RunFails(refusal));
    }
  }

  // The quote file and the counter file, opened as a run opens them.
  std::optional<int> quoteFile;
  if (quote.usable) {
    try {
      const int number = files.FreeFileNumber();
      files.OpenInput(Text(quote.name), number);
      quoteFile = number;
    } catch (const RunTimeError& error) {
      report.Problem(config, quote.editorLine,
                     "cannot open the quote file " + Quoted(quote.name) + ": " + RunFails(error.Number()));
    }
  }
  std::optional<int> counterFile;
  try {
    const int number = files.FreeFileNumber();
    files.OpenInput(Text(kCounterFileName), number);
    counterFile = number;
  } catch (const RunTimeError& error) {
    report.Problem(kCounterFileName, 1, "cannot open the counter file: " + RunFails(error.Number()));
  }
  if (counterFile && WriteFailure(kCounterFileName) != 0) {
    report.Problem(kCounterFileName, 1, "the counter file cannot be written: " + RunFails(failure::kAccessError));
  }

  // Two names for one file.
  const NameIdentity configIdentity(config);
  const NameIdentity counterIdentity{std::string(kCounterFileName)};
  const std::string alreadyOpen = RunFails(failure::kFileAlreadyOpen);
  if (ansi.usable && SameFile(ansi.identity, configIdentity)) {
    report.Problem(config, ansi.editorLine, "the ANSI file is the configuration file: " + alreadyOpen);
  }
  if (plain.usable && SameFile(plain.identity, configIdentity)) {
    report.Problem(config, plain.editorLine, "the plain file is the configuration file: " + alreadyOpen);
  }
  if (plain.usable && ansi.usable && SameFile(plain.identity, ansi.identity)) {
    report.Problem(config, plain.editorLine, "the plain file is the ANSI file of line 3: " + alreadyOpen);
  }
  if (SameFile(configIdentity, counterIdentity)) {
    report.Problem(config, 1, std::string("the configuration file is the counter file ") + kCounterFileName + ": " + alreadyOpen);
  }
  for (const NamedFile& file : named) {
    if (file.usable && SameFile(file.identity, counterIdentity)) {
      report.Problem(config, file.editorLine,
                     std::string("the ") + file.role + " is the counter file " + kCounterFileName + ": " + alreadyOpen);
    }
  }
  for (const NamedFile* output : {&ansi, &plain}) {
    if (quote.usable && output->usable && SameFile(quote.identity, output->identity) &&
        !SameFile(quote.identity, counterIdentity)) {
      report.Problem(config, quote.editorLine,
                     std::string("the quote file is the ") + output->role + " of line " +
                         std::to_string(output->line) + ": every run writes the bulletin over the quotations");
    }
  }

  // Every record of the quote file.
  int records = 0;
  bool allRead = false;
  if (quoteFile) {
    const Text delimiter = Text::FromByte(kFieldDelimiter);
    PhysicalLines physical;
    bool quoteLfReported = false;
    Text record;
    try {
      while (files.TryReadLine(*quoteFile, record)) {
        ++records;
        const int at = physical.Next();
        const std::string which = "record " + std::to_string(records);
        CheckTextBytes(report, quote.name, at, record, records == 1, true, which, quoteLfReported);
        const std::string_view bytes = record.Bytes();
        const std::size_t fields = 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), static_cast<char>(kFieldDelimiter)));
        if (fields > static_cast<std::size_t>(kMaxFields)) {
          report.Problem(quote.name, at,
                         which + " has " + std::to_string(fields) +
                             " fields, at most 7: the fields after the seventh are never shown");
        }
        for (int n = 1; n <= kQuotationLines; ++n) {
          const int width = ExtractField(record, delimiter, n).Length();
          if (width > kQuotationWidth) {
            report.Problem(quote.name, at,
                           which + ", line " + std::to_string(n) + " is " + std::to_string(width) +
                               " characters long, at most 76 fit in the frame: the rest covers its right border or is cut");
          }
        }
        const int attribution = ExtractField(record, delimiter, kAttributionField).Length();
        if (attribution > kAttributionWidth) {
          report.Problem(quote.name, at,
                         which + ": the attribution is " + std::to_string(attribution) +
                             " characters wide, at most 75 fit: the run showing it fails with \"" +
                             FailureMessage(failure::kIllegalFunctionCall) + "\"");
        }
        physical.Advance(record);
      }
      allRead = true;
    } catch (const RunTimeError& error) {
      report.Problem(quote.name, physical.Next(),
                     "record " + std::to_string(records + 1) + " cannot be read: the run reaching it fails with \"" +
                         FailureMessage(error.Number()) + "\"");
    }
    if (allRead && records == 0) {
      report.Problem(quote.name, 1, "the quote file holds no record: " + RunFails(failure::kInputPastEnd));
    }
  }

  // The counter, and what the next run shows.
  if (counterFile) {
    std::optional<std::int16_t> value;
    try {
      value = files.ReadInteger(*counterFile);
    } catch (const RunTimeError& error) {
      const std::string why = error.Number() == failure::kInputPastEnd
                                  ? "holds no number, it is empty: "
                                  : "holds a number outside -32768 to 32767: ";
      report.Problem(kCounterFileName, 1, why + RunFails(error.Number()));
    }
    if (value) {
      // The first field, to tell a 0 from no number at all.
      Text first;
      try {
        const int again = files.FreeFileNumber();
        files.OpenInput(Text(kCounterFileName), again);
        if (!files.AtEnd(again)) files.ReadLine(again, first);
        files.Close(again);
      } catch (const RunTimeError&) {
      }
      std::string_view field = first.Bytes();
      field.remove_prefix(std::min(field.find_first_not_of(' '), field.size()));
      field = field.substr(0, field.find_first_of(" ,"));
      std::string_view digits = field;
      if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
      if (!digits.empty() && digits.front() == '.') digits.remove_prefix(1);
      const bool number = !digits.empty() && ((digits.front() >= '0' && digits.front() <= '9') || field.front() == '&');
      if (!number) {
        report.Problem(kCounterFileName, 1,
                       "holds no number: " + Quoted(field) +
                           " reads as 0, so every run shows no quotation and the counter stays 0");
      } else if (*value <= 0) {
        report.Problem(kCounterFileName, 1,
                       "the counter is " + std::to_string(*value) +
                           ", out of range: every run shows no quotation and the counter stays 0; write 1 to start");
      } else if (allRead && records > 0) {
        const int shown = (*value - 1) % records + 1;
        if (*value == 32767 && shown != 1) {
          report.Problem(kCounterFileName, 1,
                         std::string("the counter is 32767, out of range: the next run fails with \"") +
                             FailureMessage(failure::kOverflow) + "\"");
        } else {
          report.Note(std::string(kCounterFileName) + ": next run shows record " + std::to_string(shown) + " of " +
                      std::to_string(records));
        }
      }
    }
  }
  files.CloseAll();

  if (!WriteAll(streams.output, report.Text())) return kExitFailed;
  return report.Problems() > 0 ? kExitFailed : kExitOk;
}

}  // namespace dictumix::quotes
