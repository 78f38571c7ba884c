#ifndef DICTUMIX_QUOTES_CHECK_TEXT_H_
#define DICTUMIX_QUOTES_CHECK_TEXT_H_

#include <string>

#include "quotes/check_report.h"
#include "runtime/base/shell_word.h"
#include "runtime/lines/text.h"

namespace dictumix::quotes {

// A line as an editor counts lines: where each line a run reads starts,
// counting the lone LFs inside the lines before it.
class PhysicalLines {
 public:
  // The editor's line of the next read line.
  int Next() const { return next_; }
  // Counts `line` as read.
  void Advance(const Text& line);

 private:
  int next_ = 1;
};

// Which file a text line comes from, for the advice on how to mend it: a
// configuration is converted in place and stays a configuration, a quote
// file is made again by import.
enum class TextFile { kConfiguration, kQuoteFile };

// One line as a run read it, and where it is.
struct TextLine {
  const std::string& file;  // the file's name
  TextFile kind;            // what the file is
  int editorLine;           // where an editor shows it
  const Text& text;         // the bytes a run read
  bool first;               // it is the file's first line
  bool shown;               // a run shows its text (not a file name)
  std::string what;         // "line 3", "record 2"
  int record = 0;           // the quote file's record, 0 for the configuration
};

// Warns of what a run shows wrong in a read line's bytes: a lone LF (in a
// configuration once, as `lfReported` keeps; the run warns of it too), a
// UTF-8 byte order mark at the start, UTF-8 text in a line a run shows.
// Each comes with a command that mends the file.
void CheckTextBytes(Report& report, const TextLine& line, bool& lfReported);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_TEXT_H_
