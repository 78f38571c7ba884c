#ifndef DICTUMIX_QUOTES_FORTUNE_FORMAT_H_
#define DICTUMIX_QUOTES_FORTUNE_FORMAT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dictumix::quotes {

// One quotation as it stands in a text file, still in UTF-8.
struct SourceQuotation {
  int line = 0;                    // the input line it starts on, from 1
  std::vector<std::string> lines;  // its lines, without line ends and attribution
  bool hasAttribution = false;     // true when an attribution line was found
  std::string attribution;         // the attribution without its "--", joined to one line
};

// True for a line that names the author: after blanks and tabs, "--" that is
// not the start of a longer run of hyphens.
bool IsAttributionLine(std::string_view line);

// The index of the first line that belongs to the attribution of a
// quotation made of `lines`, or lines.size() when it has none: the last line
// when it is an attribution line; the line before it when that one is and
// the last line, indented, carries it on.
std::size_t AttributionStart(const std::vector<std::string>& lines);

// The quotations of fortune-format text: quotations separated by lines
// holding only "%". Lines end with LF, CR LF or CR; a byte order mark at the
// start is passed over. A quotation's leading and trailing empty lines are
// not part of it; quotations with no line left are not counted.
std::vector<SourceQuotation> ParseFortunes(std::string_view text);

// The quotations of one-per-line text: each line that is not blank is one
// quotation, with an attribution after the last " -- " in it, if any.
std::vector<SourceQuotation> ParseQuotationLines(std::string_view text);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_FORTUNE_FORMAT_H_
