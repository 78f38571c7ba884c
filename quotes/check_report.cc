/*
 * Collects findings as one growing text, with an entry beside it for each problem or warning. An
 * entry holds the position of its line in the text, so counts come from the entries and the lines
 * of one record can be cut out again later. Quoted and RunFails build pieces of the messages.
 */
#include "quotes/check_report.h"

#include <algorithm>

#include "runtime/base/cp437.h"
#include "runtime/base/failure_messages.h"
#include "runtime/base/shown_bytes.h"

namespace dictumix::quotes {

void Report::Add(const std::string& file, int line, std::string_view lead, const std::string& message, Entry entry) {
  const std::size_t start = text_.size();
  AppendShown(text_, file);
  text_ += ':';
  text_ += std::to_string(line);
  text_ += ": ";
  text_ += lead;
  AppendShown(text_, message);
  text_ += '\n';
  entry.start = start;
  // Covers the line feed too, so lines cut out by ProblemTextFor can simply be joined. Offsets
  // stay right when the text grows and moves in memory.
  entry.length = text_.size() - start;
  entries_.push_back(entry);
}

void Report::Problem(const std::string& file, int line, const std::string& message, int record) {
  Add(file, line, "", message, Entry{.record = record});
}

void Report::Warning(const std::string& file, int line, const std::string& message, int record) {
  Add(file, line, "warning: ", message, Entry{.record = record, .warning = true});
}

// Adds no entry, so a note is in no count and in no record's problem text.
void Report::Note(const std::string& text) {
  AppendShown(text_, text);
  text_ += '\n';
}

int Report::Problems() const {
  return static_cast<int>(std::ranges::count_if(entries_, [](const Entry& entry) { return !entry.warning; }));
}

int Report::ProblemsFor(int record) const {
  return static_cast<int>(
      std::ranges::count_if(entries_, [record](const Entry& entry) { return Concerns(entry, record); }));
}

std::string Report::ProblemTextFor(int record) const {
  std::string lines;
  for (const Entry& entry : entries_) {
    if (Concerns(entry, record)) lines.append(text_, entry.start, entry.length);
  }
  return lines;
}

std::string Quoted(std::string_view bytes) {
  std::string out = "\"";
  std::size_t done = 0;
  // Runs one step past the end to flush the last stretch. For A, byte 7, B, it converts A at 1,
  // keeps byte 7 as it is, and converts B at 3.
  for (std::size_t at = 0; at <= bytes.size(); ++at) {
    const bool control = at < bytes.size() && (static_cast<unsigned char>(bytes[at]) < 0x20 || bytes[at] == 0x7F);
    if (!control && at < bytes.size()) continue;
    AppendCp437AsUtf8(bytes.substr(done, at - done), out);
    if (control) out += bytes[at];
    done = at + 1;
  }
  out += '"';
  return out;
}

std::string RunFails(int number) {
  return std::string("every run fails with \"") + FailureMessage(number) + "\"";
}

}  // namespace dictumix::quotes
