/*
 * Fills the fixed fields of a fitted quotation and appends them as one record.
 */
#include "quotes/fitted_quotation.h"

#include "inputs/quote_record.h"

namespace dictumix::quotes {

bool FittedQuotation::SetLines(std::span<const std::string> source) {
  if (source.size() > lines.size()) return false;
  lineCount = source.size();
  // Runs over all the fields, not just the new lines, so that text left from a longer quotation
  // does not stay in the record.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i < source.size()) {
      lines[i].assign(source[i]);
    } else {
      lines[i].clear();
    }
  }
  return true;
}

void AppendQuoteRecord(const FittedQuotation& quotation, std::string& out) {
  for (const std::string& line : quotation.lines) {
    out.append(line);
    out.push_back(static_cast<char>(kFieldDelimiter));
  }
  out.append(quotation.attribution);
  out.append("\r\n");
}

}  // namespace dictumix::quotes
