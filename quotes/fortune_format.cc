/*
 * Splits UTF-8 text into quotations, separates each one's text from its attribution, and records
 * input lines and columns so that a character can be traced back to its place. Next chooses
 * between two layouts. For fortunes, lines gather in the reader until a "%" line or the end of the
 * input, and Finish then trims them, takes off the attribution and resets the gathering state. In
 * the other layout each line is split by itself, and nothing is gathered.
 */
#include "quotes/fortune_format.h"

#include <algorithm>

#include "runtime/base/utf8.h"

namespace dictumix::quotes {

namespace {

constexpr std::string_view kBlanks = " \t";

bool IsBlank(std::string_view line) { return line.find_first_not_of(kBlanks) == std::string_view::npos; }

// The number of characters of the UTF-8 text `text` (bytes that are not
// continuation bytes).
int CharacterCount(std::string_view text) {
  return static_cast<int>(
      std::ranges::count_if(text, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// `text` without the blanks at either end; `lead` gets the number of bytes
// (all of them blanks, so characters) dropped in front.
std::string_view Trimmed(std::string_view text, std::size_t& lead) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    lead = text.size();
    return {};
  }
  lead = first;
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

bool IsAttributionLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return false;
  const std::string_view rest = line.substr(first);
  return rest.starts_with("--") && !rest.starts_with("---");
}

std::size_t AttributionStart(std::span<const std::string> lines) {
  const std::size_t n = lines.size();
  if (n >= 1 && IsAttributionLine(lines[n - 1])) return n - 1;
  // The indent is what marks a continuation: "Text", "-- Ann", "  Book" gives 1, but with "Book"
  // unindented the result is 3, no attribution.
  if (n >= 2 && IsAttributionLine(lines[n - 2]) && !lines[n - 1].empty() &&
      kBlanks.find(lines[n - 1].front()) != std::string_view::npos && !IsBlank(lines[n - 1])) {
    return n - 2;
  }
  return n;
}

QuotationReader::QuotationReader(int fd, QuotationLayout layout)
    : lines_(fd, kLongestSourceQuotation + 1), layout_(layout) {}

bool QuotationReader::Next(SourceQuotation& out) {
  return layout_ == QuotationLayout::kFortunes ? NextFortune(out) : NextLine(out);
}

bool QuotationReader::NextFortune(SourceQuotation& out) {
  std::string_view line;
  bool cut = false;
  while (lines_.Next(line, cut)) {
    ++number_;
    if (line == "%") {
      // Finish works out the attribution's input line from first_, so first_ may move on only
      // afterwards. When nothing but blank lines was gathered, reading goes on with the next
      // fortune.
      const bool found = Finish(out);
      first_ = number_ + 1;
      if (found) return true;
      continue;
    }
    // The added 1 stands for the line end: a single line of 65535 bytes just fits, one of 65536 is
    // too long.
    gatheredBytes_ += line.size() + 1;
    if (cut || gatheredBytes_ > kLongestSourceQuotation) tooLong_ = true;
    if (firstText_ == 0 && !IsBlank(line)) firstText_ = number_;
    // Once too long, only where its text starts still matters.
    if (tooLong_) continue;
    // The strings stay in gathered_ between fortunes; only the first gatheredCount_ of them belong
    // to the current one.
    if (gatheredCount_ == gathered_.size()) gathered_.emplace_back();
    gathered_[gatheredCount_++].assign(line);
  }
  // After a failed read the fortune gathered so far is dropped, since its end is unknown.
  if (error() != 0) return false;
  const bool found = Finish(out);
  first_ = number_ + 1;
  return found;
}

bool QuotationReader::Finish(SourceQuotation& out) {
  // The state is reset before the first return, so the next fortune starts afresh whatever the
  // result. The strings themselves are untouched, and `all` still covers them.
  const std::span<const std::string> all(gathered_.data(), gatheredCount_);
  const bool tooLong = tooLong_;
  const int firstText = firstText_;
  gatheredCount_ = 0;
  gatheredBytes_ = 0;
  tooLong_ = false;
  firstText_ = 0;
  if (firstText == 0) return false;
  std::size_t end = all.size();
  while (end > 0 && IsBlank(all[end - 1])) --end;
  std::size_t lead = 0;
  while (lead < end && IsBlank(all[lead])) ++lead;
  // Taken from firstText_ because the lines of a fortune that is too long are not all kept, so its
  // start could not be found from them.
  out.line = firstText;
  out.lineColumn = 1;
  out.hasAttribution = false;
  out.attribution.clear();
  out.attributionLine = 0;
  out.attributionColumn = 1;
  out.attributionJoinAt = -1;
  out.attributionJoinColumn = 1;
  out.tooLong = tooLong;
  if (tooLong) {
    out.lines.clear();
    return true;
  }
  const std::span<const std::string> lines = all.first(end);
  const std::size_t attribution = std::max(AttributionStart(lines), lead);
  std::size_t last = attribution;
  while (last > lead && IsBlank(lines[last - 1])) --last;
  // The lines change places with the quotation's, so that both keep their
  // storage for the next quotation.
  out.lines.resize(last - lead);
  // Only lines before `last` are swapped out; the attribution lines, read below through `lines`,
  // are still in place.
  for (std::size_t i = lead; i < last; ++i) out.lines[i - lead].swap(gathered_[i]);
  if (attribution < lines.size()) {
    out.hasAttribution = true;
    const std::string_view first = lines[attribution];
    const std::size_t dashes = first.find("--") + 2;
    std::size_t blanks = 0;
    out.attribution.assign(Trimmed(first.substr(dashes), blanks));
    out.attributionLine = first_ + static_cast<int>(attribution);
    // With a tab before "-- Ann", dashes is 3 and blanks 1, so four characters precede the name
    // and its column is 5.
    out.attributionColumn = CharacterCount(first.substr(0, dashes + blanks)) + 1;
    if (attribution + 1 < lines.size()) {
      const std::string_view more = Trimmed(lines[attribution + 1], blanks);
      // "-- Ann" followed by "  Book" becomes "Ann Book": the blank is added before the count, so
      // attributionJoinAt is 4, the index of "B", and attributionJoinColumn is 3. After a bare
      // "--" no blank is added and the join is at 0.
      if (!out.attribution.empty() && !more.empty()) out.attribution += ' ';
      out.attributionJoinAt = CharacterCount(out.attribution);
      out.attributionJoinColumn = static_cast<int>(blanks) + 1;
      out.attribution.append(more);
    }
  }
  return true;
}

bool QuotationReader::NextLine(SourceQuotation& out) {
  static constexpr std::string_view kMark = " -- ";
  std::string_view line;
  bool cut = false;
  while (lines_.Next(line, cut)) {
    ++number_;
    if (IsBlank(line)) continue;
    out.line = number_;
    out.lineColumn = 1;
    out.lines.resize(1);
    out.hasAttribution = false;
    out.attribution.clear();
    out.attributionLine = number_;
    out.attributionColumn = 1;
    out.attributionJoinAt = -1;
    out.attributionJoinColumn = 1;
    out.tooLong = cut || line.size() > kLongestSourceQuotation;
    if (out.tooLong) {
      out.lines.clear();
      return true;
    }
    const std::size_t mark = line.rfind(kMark);
    std::size_t blanks = 0;
    // The last mark counts, so "a -- b -- c" gives the text "a -- b" and the attribution "c". A
    // mark with only blanks before it does not split the line: " -- Ann" is a quotation reading
    // "-- Ann".
    if (mark != std::string_view::npos && !IsBlank(line.substr(0, mark))) {
      out.lines[0].assign(Trimmed(line.substr(0, mark), blanks));
      out.lineColumn = static_cast<int>(blanks) + 1;
      out.hasAttribution = true;
      out.attribution.assign(Trimmed(line.substr(mark + kMark.size()), blanks));
      out.attributionColumn = CharacterCount(line.substr(0, mark + kMark.size() + blanks)) + 1;
    } else {
      out.lines[0].assign(Trimmed(line, blanks));
      out.lineColumn = static_cast<int>(blanks) + 1;
    }
    return true;
  }
  return false;
}

}  // namespace dictumix::quotes
