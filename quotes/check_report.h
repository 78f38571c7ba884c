#ifndef DICTUMIX_QUOTES_CHECK_REPORT_H_
#define DICTUMIX_QUOTES_CHECK_REPORT_H_

#include <string>
#include <string_view>
#include <vector>

namespace dictumix::quotes {

// What check found, in the order it was found: problems, each at the file
// and line to change, and notes that only tell. Names and texts from the
// files are shown with every byte that could drive a terminal escaped.
class Report {
 public:
  // A problem at line `line` of `file`, "FILE:LINE: message". `record` is
  // the quote file's record it concerns, 0 for the set-up as a whole.
  void Problem(const std::string& file, int line, const std::string& message, int record = 0);
  // A line that tells, not a problem.
  void Note(const std::string& text);
  // A warning at line `line` of `file`, "FILE:LINE: warning: message": a
  // run of this user completes, but something goes wrong all the same.
  // Not a problem.
  void Warning(const std::string& file, int line, const std::string& message);
  // The number of problems.
  int Problems() const { return problems_; }
  // The number of problems that concern the set-up as a whole or record
  // `record`, so that showing that record is not what a run over the
  // set-up would do.
  int ProblemsFor(int record) const;
  // The lines of the problems that ProblemsFor(`record`) counts.
  std::string ProblemTextFor(int record) const;
  // Everything reported.
  const std::string& Text() const { return text_; }

 private:
  // Where each problem's line lies in text_, and its record.
  struct Entry {
    std::size_t start = 0;
    std::size_t length = 0;
    int record = 0;  // 0 for the set-up
  };
  std::string text_;
  int problems_ = 0;
  std::vector<Entry> problemLines_;
};

// The bytes of code page 437 text as a run shows them, in double quotes.
std::string Quoted(std::string_view bytes);

// "every run fails with \"MESSAGE\"" for failure `number`.
std::string RunFails(int number);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_REPORT_H_
