/*
 * Turns a quotation into one record whose attribution is always the last field.
 */
#include "quotes/record_format.h"

#include "inputs/quote_record.h"

namespace dictumix::quotes {

void AppendQuoteRecord(const FittedQuotation& quotation, std::string& out) {
  for (int field = 0; field < kQuotationLines; ++field) {
    if (static_cast<std::size_t>(field) < quotation.lines.size()) out.append(quotation.lines[static_cast<std::size_t>(field)]);
    // Written after a missing line too: two lines give two filled fields and four empty ones.
    out.push_back(static_cast<char>(kFieldDelimiter));
  }
  out.append(quotation.attribution);
  out.append("\r\n");
}

}  // namespace dictumix::quotes
