#ifndef DICTUMIX_QUOTES_IMPORT_H_
#define DICTUMIX_QUOTES_IMPORT_H_

#include <string>
#include <vector>

#include "quotes/program.h"

namespace dictumix::quotes {

// What `import` was asked to do.
struct ImportRequest {
  bool oneQuotationPerLine = false;  // --lines: one quotation per line
  std::string outputName;            // -o QUOTEFILE; empty for the standard output
  std::vector<std::string> inputs;   // the files to read; none for the standard input
};

// Reads UTF-8 text in fortune format (or one quotation per line), fits each
// quotation to the frame and writes the quote file, telling on the standard
// error which quotation was left out or shortened and why, then a summary.
// Exit status 0 when a quote file was written, 1 when an input cannot be
// read or no quotation could be kept; then nothing is written.
int RunImport(const ImportRequest& request, const Streams& streams);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_IMPORT_H_
