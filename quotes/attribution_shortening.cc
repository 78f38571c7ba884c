/*
 * Fills lines of kAttributionWidth with the attribution's words and keeps the first of them; when
 * no line comes back, the result is empty.
 */
#include "quotes/attribution_shortening.h"

#include <vector>

#include "quotes/fitted_quotation.h"
#include "quotes/line_filling.h"

namespace dictumix::quotes {

bool ShortenAttribution(std::string_view attribution, std::string& out) {
  std::vector<std::string> pieces;
  if (!FillWords("", WordsOf(attribution), kAttributionWidth, pieces)) return false;
  out = pieces.empty() ? std::string() : std::move(pieces.front());
  return true;
}

}  // namespace dictumix::quotes
