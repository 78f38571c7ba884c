#ifndef DICTUMIX_QUOTES_IMPORT_H_
#define DICTUMIX_QUOTES_IMPORT_H_

#include <string>
#include <vector>

#include "quotes/program.h"

namespace dictumix::quotes {

// What `import` was asked to do.
struct ImportRequest {
  bool oneQuotationPerLine = false;  // --lines: one quotation per line
  bool keepLines = false;            // --keep-lines: leave out what fits only with its line breaks changed
  std::string outputName;            // -o QUOTEFILE; empty for the standard output
  std::string shownOutput;           // the standard output's name in messages, when it is a file made for it
  std::vector<std::string> inputs;   // the files to read; none for the standard input
};

// Reads UTF-8 text in fortune format (or one quotation per line) one
// quotation at a time, fits each to the frame and writes the quote file as
// it goes (QuoteFileOutput), telling on the standard error which quotation
// was left out, shortened, respelled or had its line breaks changed and
// why, then a summary. Memory stays flat whatever the input, but for a
// named file that can only be written over in place, which is held whole.
// Exit status 0 when a quote file was written; 1 when an input cannot be
// opened or no quotation could be kept (then nothing is written), or when
// an input fails while it is read or the output cannot be written (then a
// named file is left as it was; the standard output keeps the records it
// was given).
int RunImport(const ImportRequest& request, const Streams& streams);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_IMPORT_H_
