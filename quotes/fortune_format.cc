#include "quotes/fortune_format.h"

#include <algorithm>

#include "runtime/utf8.h"

namespace dictumix::quotes {

namespace {

constexpr std::string_view kBlanks = " \t";

bool IsBlank(std::string_view line) { return line.find_first_not_of(kBlanks) == std::string_view::npos; }

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The text's lines, each without its line end (LF, CR LF or a CR alone).
std::vector<std::string_view> SplitLines(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

// The attribution's text: the line after its "--", blanks trimmed.
std::string AttributionText(std::string_view line) {
  std::string_view rest = line.substr(line.find("--") + 2);
  return std::string(Trimmed(rest));
}

// Ends the quotation gathered in `lines` (from input line `first`) and adds
// it to `out` unless nothing is left of it.
void Finish(std::vector<std::string>& lines, int first, std::vector<SourceQuotation>& out) {
  while (!lines.empty() && IsBlank(lines.back())) lines.pop_back();
  std::size_t lead = 0;
  while (lead < lines.size() && IsBlank(lines[lead])) ++lead;
  if (lead < lines.size()) {
    SourceQuotation quotation;
    quotation.line = first + static_cast<int>(lead);
    const std::size_t attribution = AttributionStart(lines);
    quotation.lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(lead),
                           lines.begin() + static_cast<std::ptrdiff_t>(std::max(attribution, lead)));
    if (attribution < lines.size()) {
      quotation.hasAttribution = true;
      quotation.attribution = AttributionText(lines[attribution]);
      if (attribution + 1 < lines.size()) {
        const std::string_view more = Trimmed(lines[attribution + 1]);
        if (!quotation.attribution.empty() && !more.empty()) quotation.attribution += ' ';
        quotation.attribution.append(more);
      }
    }
    while (!quotation.lines.empty() && IsBlank(quotation.lines.back())) quotation.lines.pop_back();
    out.push_back(std::move(quotation));
  }
  lines.clear();
}

}  // namespace

bool IsAttributionLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return false;
  const std::string_view rest = line.substr(first);
  return rest.starts_with("--") && !rest.starts_with("---");
}

std::size_t AttributionStart(const std::vector<std::string>& lines) {
  const std::size_t n = lines.size();
  if (n >= 1 && IsAttributionLine(lines[n - 1])) return n - 1;
  if (n >= 2 && IsAttributionLine(lines[n - 2]) && !lines[n - 1].empty() &&
      kBlanks.find(lines[n - 1].front()) != std::string_view::npos && !IsBlank(lines[n - 1])) {
    return n - 2;
  }
  return n;
}

std::vector<SourceQuotation> ParseFortunes(std::string_view text) {
  std::vector<SourceQuotation> quotations;
  std::vector<std::string> lines;
  int first = 1;
  int number = 0;
  for (const std::string_view line : SplitLines(text)) {
    ++number;
    if (line == "%") {
      Finish(lines, first, quotations);
      first = number + 1;
    } else {
      lines.emplace_back(line);
    }
  }
  Finish(lines, first, quotations);
  return quotations;
}

std::vector<SourceQuotation> ParseQuotationLines(std::string_view text) {
  static constexpr std::string_view kMark = " -- ";
  std::vector<SourceQuotation> quotations;
  int number = 0;
  for (const std::string_view line : SplitLines(text)) {
    ++number;
    if (IsBlank(line)) continue;
    SourceQuotation quotation;
    quotation.line = number;
    const std::size_t mark = line.rfind(kMark);
    if (mark != std::string_view::npos && !IsBlank(line.substr(0, mark))) {
      quotation.lines.emplace_back(Trimmed(line.substr(0, mark)));
      quotation.hasAttribution = true;
      quotation.attribution = std::string(Trimmed(line.substr(mark + kMark.size())));
    } else {
      quotation.lines.emplace_back(Trimmed(line));
    }
    quotations.push_back(std::move(quotation));
  }
  return quotations;
}

}  // namespace dictumix::quotes
