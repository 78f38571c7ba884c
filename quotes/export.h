#ifndef DICTUMIX_QUOTES_EXPORT_H_
#define DICTUMIX_QUOTES_EXPORT_H_

#include <string>

#include "quotes/program.h"

namespace dictumix::quotes {

// Writes the records of the quote file `name`, read as a run reads it, to
// the standard output as UTF-8 fortune format: each record's non-empty
// quotation fields as lines, its attribution on a last line after
// "\t\t-- ", records separated by lines holding "%". A record without
// attribution whose last lines would read as one gets a last line "--",
// so that importing the text gives back every quote file that import made,
// byte for byte. Streams: the text is written a block of 64 KiB at a time,
// so memory stays the same at any size. Exit status 0, or 1 when the file
// cannot be read (the records before the one that failed are written) or
// the standard output fails, and when the standard output is the quote
// file itself (appended to as it is read, it would never end).
int RunExport(const std::string& name, const Streams& streams);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_EXPORT_H_
