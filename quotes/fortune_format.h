#ifndef DICTUMIX_QUOTES_FORTUNE_FORMAT_H_
#define DICTUMIX_QUOTES_FORTUNE_FORMAT_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/line_reader.h"

namespace dictumix::quotes {

// The most bytes of text (line ends counted as one byte each) a quotation
// may take in its source; one that takes more can never fit the frame, so
// it is not kept in memory: only the fact that it was too long is.
inline constexpr std::size_t kLongestSourceQuotation = 65536;

// One quotation as it stands in a text file, still in UTF-8.
struct SourceQuotation {
  int line = 0;                    // the input line it starts on, from 1; lines[i] is input line `line + i`
  std::vector<std::string> lines;  // its lines, without line ends and attribution
  int lineColumn = 1;              // the column (in characters, from 1) lines[0] starts in on its input line
  bool hasAttribution = false;     // true when an attribution line was found
  std::string attribution;         // the attribution without its "--", joined to one line
  int attributionLine = 0;         // the input line the attribution starts on
  int attributionColumn = 1;       // the column (in characters, from 1) its text starts in on that line
  // When the attribution runs on to the next input line: the character of
  // `attribution` that line's text starts with, and its column there; -1
  // when it does not.
  int attributionJoinAt = -1;
  int attributionJoinColumn = 1;
  bool tooLong = false;            // more than kLongestSourceQuotation bytes: `lines` and the attribution are not kept
};

// True for a line that names the author: after blanks and tabs, "--" that is
// not the start of a longer run of hyphens.
bool IsAttributionLine(std::string_view line);

// The index of the first line that belongs to the attribution of a
// quotation made of `lines`, or lines.size() when it has none: the last line
// when it is an attribution line; the line before it when that one is and
// the last line, indented, carries it on.
std::size_t AttributionStart(std::span<const std::string> lines);

// How quotations stand in a text file.
enum class QuotationLayout {
  kFortunes,  // quotations separated by lines holding only "%"
  kLines,     // each line that is not blank is one quotation, with an
              // attribution after the last " -- " in it, if any
};

// Reads the quotations of a text file one at a time, keeping no more than
// one quotation (at most kLongestSourceQuotation bytes of it) and one read
// block in memory. Lines end as LineReader says; a byte order mark at the
// start is passed over. In fortune layout, a quotation's leading and
// trailing empty lines are not part of it, and quotations with no line left
// are not counted.
class QuotationReader {
 public:
  // Reads from `fd`, which stays the caller's.
  QuotationReader(int fd, QuotationLayout layout);

  // The next quotation into `out`: true, or false at the end of the input or
  // on a read failure (then error() is not 0).
  bool Next(SourceQuotation& out);
  // The error value of a failed read, 0 when none failed.
  int error() const { return lines_.error(); }

 private:
  bool NextFortune(SourceQuotation& out);
  bool NextLine(SourceQuotation& out);
  // Ends the fortune gathered in `gathered_` and sets `out` to it: false
  // when nothing is left of it.
  bool Finish(SourceQuotation& out);

  LineReader lines_;
  QuotationLayout layout_;
  int number_ = 0;                   // the number of the last line read
  std::vector<std::string> gathered_;  // the lines of the fortune being read (reused storage)
  std::size_t gatheredCount_ = 0;      // how many of them belong to it
  std::size_t gatheredBytes_ = 0;      // its bytes so far, a line end counting one
  int first_ = 1;                      // the input line it starts on
  int firstText_ = 0;                  // the input line of its first line that is not blank, 0 for none yet
  bool tooLong_ = false;               // true once it took more than kLongestSourceQuotation bytes
};

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_FORTUNE_FORMAT_H_
