#ifndef DICTUMIX_QUOTES_CHECK_REPORT_H_
#define DICTUMIX_QUOTES_CHECK_REPORT_H_

#include <string>
#include <string_view>
#include <vector>

namespace dictumix::quotes {

// What check found, in the order it was found, each at the file and line
// to change: problems, on which a run fails, warnings of what a run goes
// on over but shows wrong or not at all ("FILE:LINE: warning: message"),
// and notes that only tell. Names and texts from the files are shown with
// every byte that could drive a terminal escaped.
class Report {
 public:
  // A problem at line `line` of `file`, "FILE:LINE: message": a run fails
  // on it. `record` is the quote file's record it concerns, 0 for the
  // set-up as a whole.
  void Problem(const std::string& file, int line, const std::string& message, int record = 0);
  // A warning at line `line` of `file`, "FILE:LINE: warning: message": a
  // run completes, but shows garbage or less than the files hold.
  void Warning(const std::string& file, int line, const std::string& message, int record = 0);
  // A line that tells, not a problem.
  void Note(const std::string& text);
  // The number of problems, warnings not counted.
  int Problems() const;
  // The number of warnings.
  int Warnings() const { return static_cast<int>(entries_.size()) - Problems(); }
  // The number of problems that concern the set-up as a whole or record
  // `record`, so that a run showing that record fails.
  int ProblemsFor(int record) const;
  // The lines of the problems that ProblemsFor(`record`) counts.
  std::string ProblemTextFor(int record) const;
  // Everything reported.
  const std::string& Text() const { return text_; }

 private:
  // Where each problem's or warning's line lies in text_, and its record.
  struct Entry {
    std::size_t start = 0;
    std::size_t length = 0;
    int record = 0;  // 0 for the set-up
    bool warning = false;
  };
  void Add(const std::string& file, int line, std::string_view lead, const std::string& message, Entry entry);
  // True when `entry` is a problem of the set-up or of record `record`.
  static bool Concerns(const Entry& entry, int record) {
    return !entry.warning && (entry.record == 0 || entry.record == record);
  }

  std::string text_;
  std::vector<Entry> entries_;
};

// The bytes of code page 437 text as a run shows them, in double quotes;
// control bytes are left for the report to show as \n, \t or \xHH.
std::string Quoted(std::string_view bytes);

// "every run fails with \"MESSAGE\"" for failure `number`.
std::string RunFails(int number);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_REPORT_H_
