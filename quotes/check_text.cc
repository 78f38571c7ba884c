#include "quotes/check_text.h"

#include <string_view>

#include "inputs/quote_record.h"
#include "runtime/base/shell_word.h"
#include "runtime/base/utf8.h"

namespace dictumix::quotes {

namespace {

// The command that turns a configuration of LF line ends into one of CR LF,
// keeping the lines that end with CR LF already.
std::string LineEndCommand(const std::string& file) { return "sed -i 's/\\r*$/\\r/' " + ShellWord(file); }

// The command that converts a configuration from UTF-8 to code page 437,
// spelling what the code page lacks as near as it can.
std::string Cp437Command(const std::string& file) {
  const std::string word = ShellWord(file);
  const std::string converted = ShellWord(file + ".cp437");
  return "iconv -f UTF-8 -t CP437//TRANSLIT " + word + " > " + converted + " && mv " + converted + " " + word;
}

// The first multi-byte UTF-8 sequence of a field that is valid UTF-8 and
// holds one, or an empty view. The field delimiter is no UTF-8, so a record
// is looked at field by field.
std::string_view Utf8Sample(std::string_view bytes) {
  std::size_t start = 0;
  while (start <= bytes.size()) {
    std::size_t end = bytes.find(static_cast<char>(kFieldDelimiter), start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view field = bytes.substr(start, end - start);
    start = end + 1;
    bool high = false;
    for (const char byte : field) high = high || static_cast<unsigned char>(byte) >= 0x80;
    if (!high || !DecodeUtf8(field).valid) continue;
    std::size_t at = 0;
    while (MultiByteSequenceAt(field, at) == 0) ++at;
    return field.substr(at, MultiByteSequenceAt(field, at));
  }
  return {};
}

}  // namespace

void PhysicalLines::Advance(const Text& line) {
  for (const char byte : line.Bytes()) {
    if (byte == '\n') ++next_;
  }
  ++next_;
}

void CheckTextBytes(Report& report, const TextLine& line, bool& lfReported) {
  const std::string_view bytes = line.text.Bytes();
  const bool config = line.kind == TextFile::kConfiguration;
  if (!lfReported && bytes.find('\n') != std::string_view::npos) {
    lfReported = config;
    std::string message = std::string("the ") + (config ? "line" : "record") +
                          " holds a bare LF (an LF without CR, which does not end a line): is the file's line end "
                          "CR LF? A run reads " +
                          line.what + " and the lines after it up to the next CR as one line";
    if (config) {
      message += "; make every line end CR LF: " + LineEndCommand(line.file);
      report.Warning(line.file, line.editorLine, message, line.record);
    } else {
      report.Warning(line.file, line.editorLine, message, line.record);
      if (LooksLikeFortuneText(bytes)) {
        report.Warning(line.file, line.editorLine, FortuneFileAdvice(line.file), line.record);
      }
    }
  }
  if (line.first && bytes.starts_with(kByteOrderMark)) {
    report.Warning(line.file, line.editorLine,
                   "starts with a UTF-8 byte order mark: a run shows it as " + Quoted(kByteOrderMark) +
                       "; save the file without it" + (config ? ": " + Cp437Command(line.file) : std::string()),
                   line.record);
    return;
  }
  if (!line.shown) return;
  const std::string_view sample = Utf8Sample(bytes);
  if (sample.empty()) return;
  report.Warning(line.file, line.editorLine,
                 line.what + " holds UTF-8 text: \"" + std::string(sample) + "\" shows as " + Quoted(sample) +
                     (config ? "; convert the file to code page 437: " + Cp437Command(line.file)
                             : std::string("; convert the file to code page 437 (dictumix-quotes import)")),
                 line.record);
}

}  // namespace dictumix::quotes
