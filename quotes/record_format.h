#ifndef DICTUMIX_QUOTES_RECORD_FORMAT_H_
#define DICTUMIX_QUOTES_RECORD_FORMAT_H_

#include <string>

#include "quotes/fitted_quotation.h"

namespace dictumix::quotes {

// Appends the record of `quotation` to `out`: its six quotation fields (the
// missing ones empty) and its attribution, separated by the byte 254, then
// CR LF. Always seven fields.
void AppendQuoteRecord(const FittedQuotation& quotation, std::string& out);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_RECORD_FORMAT_H_
