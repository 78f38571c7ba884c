#include "quotes/check_report.h"

#include <algorithm>

#include "runtime/base/cp437.h"
#include "runtime/base/failure_messages.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/base/shown_bytes.h"

namespace dictumix::quotes {

void Report::Problem(const std::string& file, int line, const std::string& message, int record) {
  const std::size_t start = text_.size();
  AppendShown(text_, file);
  text_ += ':';
  text_ += std::to_string(line);
  text_ += ": ";
  AppendShown(text_, message);
  text_ += '\n';
  ++problems_;
  problemLines_.push_back(Entry{.start = start, .length = text_.size() - start, .record = record});
}

void Report::Note(const std::string& text) {
  AppendShown(text_, text);
  text_ += '\n';
}

void Report::Warning(const std::string& file, int line, const std::string& message) {
  AppendShown(text_, file);
  text_ += ':';
  text_ += std::to_string(line);
  text_ += ": warning: ";
  AppendShown(text_, message);
  text_ += '\n';
}

int Report::ProblemsFor(int record) const {
  return static_cast<int>(std::count_if(problemLines_.begin(), problemLines_.end(), [record](const Entry& entry) {
    return entry.record == 0 || entry.record == record;
  }));
}

std::string Report::ProblemTextFor(int record) const {
  std::string lines;
  for (const Entry& entry : problemLines_) {
    if (entry.record == 0 || entry.record == record) lines.append(text_, entry.start, entry.length);
  }
  return lines;
}

std::string Quoted(std::string_view bytes) {
  std::string out = "\"";
  AppendCp437AsUtf8(bytes, out);
  out += '"';
  return out;
}

std::string RunFails(int number) {
  return std::string("every run fails with \"") + FailureMessage(number) + "\"";
}

}  // namespace dictumix::quotes
