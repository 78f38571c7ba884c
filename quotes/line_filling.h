#ifndef DICTUMIX_QUOTES_LINE_FILLING_H_
#define DICTUMIX_QUOTES_LINE_FILLING_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dictumix::quotes {

// The one filling of words into lines that import uses: to wrap a long
// paragraph, to re-flow a quotation and to shorten an attribution, so that
// a count of lines is always the count of the lines made.

// The words of `text`, split at blanks (runs of blanks count as one).
std::vector<std::string_view> WordsOf(std::string_view text);

// Fills `words` into lines of at most `width` bytes, one blank between
// words, the first line after `indent` (which gives way when the first word
// does not fit after it). The number of lines, appended to `out`, or only
// counted when `out` is null; nullopt when a word is longer than `width`
// (`out` then holds nothing of use).
std::optional<std::size_t> FillWords(std::string_view indent, std::span<const std::string_view> words,
                                     std::size_t width, std::vector<std::string>* out);

// The words of `lines` filled anew (FillWords) into lines of kFilledWidth,
// with the indent of the first line; blank lines add no words.
std::optional<std::size_t> RefillLines(std::span<const std::string> lines, std::vector<std::string>* out);

// Appends `lines` to `out` with each paragraph (the lines between blank
// lines, a blank line being one blank) that holds a line longer than
// kQuotationWidth filled anew (RefillLines); the blank lines, the other
// paragraphs and so every line of up to kQuotationWidth in them stay as
// they are. False when a word of a paragraph filled anew is longer than a
// line.
bool WrapLongParagraphs(std::span<const std::string> lines, std::vector<std::string>& out);

// Re-flows the quotation `lines` as one paragraph (RefillLines). The
// number of lines that takes, 0 when a word is longer than a line; the lines
// are appended to `out` only when they are at most `most`, so a quotation
// too long even re-flowed is counted without making its lines.
std::size_t ReflowQuotation(std::span<const std::string> lines, std::size_t most, std::vector<std::string>& out);

// Sets `out` to `attribution` shortened to kAttributionWidth: the most
// whole words from its start that fit, one blank between them (the first
// line FillWords makes). False when a word of it is longer than
// kAttributionWidth.
bool ShortenAttribution(std::string_view attribution, std::string& out);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_LINE_FILLING_H_
