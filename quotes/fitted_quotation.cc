/*
 * Fills the six fields from the given lines and empties the rest, so no earlier text remains.
 */
#include "quotes/fitted_quotation.h"

namespace dictumix::quotes {

void FittedQuotation::SetLines(std::span<const std::string> source) {
  lineCount = source.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i < source.size()) {
      lines[i].assign(source[i]);
    } else {
      lines[i].clear();
    }
  }
}

}  // namespace dictumix::quotes
