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
// byte for byte. Exit status 0, or 1 when the file cannot be read.
int RunExport(const std::string& name, const Streams& streams);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_EXPORT_H_
