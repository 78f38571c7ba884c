#include "quotes/check_report.h"

#include <algorithm>

#include "runtime/cp437.h"
#include "runtime/run_time_error.h"

namespace dictumix::quotes {

void Report::Problem(const std::string& file, int line, const std::string& message, int record) {
  AppendShown(text_, file);
  text_ += ':';
  text_ += std::to_string(line);
  text_ += ": ";
  AppendShown(text_, message);
  text_ += '\n';
  ++problems_;
  problemRecords_.push_back(record);
}

void Report::Note(const std::string& text) {
  AppendShown(text_, text);
  text_ += '\n';
}

int Report::ProblemsFor(int record) const {
  return static_cast<int>(std::count_if(problemRecords_.begin(), problemRecords_.end(),
                                        [record](int concerns) { return concerns == 0 || concerns == record; }));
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
