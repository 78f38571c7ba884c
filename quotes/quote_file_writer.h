#ifndef DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_
#define DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_

#include <string>
#include <string_view>

#include "quotes/fitting.h"

namespace dictumix::quotes {

// Appends the record of `quotation` to `out`: its six quotation fields (the
// missing ones empty) and its attribution, separated by the byte 254, then
// CR LF. Always seven fields.
void AppendQuoteRecord(const FittedQuotation& quotation, std::string& out);

// Writes `bytes` to `fd` whole, as the file layer writes a file; false with
// errno set on a failure (ENOSPC for a write that took nothing).
bool WriteAll(int fd, std::string_view bytes);

// Replaces the file `path` with `bytes`: written to a new file beside it,
// then renamed over it, so that a failure leaves the old file as it was.
// The new file gets the permissions a newly created file gets. False with
// `error` set to the system's message on a failure.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_QUOTE_FILE_WRITER_H_
