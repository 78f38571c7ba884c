#include "quotes/quote_file_output.h"

#include <cerrno>
#include <cstring>

#include "quotes/line_reader.h"
#include "quotes/quote_file_writer.h"
#include "quotes/record_format.h"

namespace dictumix::quotes {

QuoteFileOutput::QuoteFileOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
  if (name_.empty()) bytes_.reserve(LineReader::kBlockSize + 1024);
}

void QuoteFileOutput::ExpectBytes(std::size_t bytes) {
  if (!name_.empty()) bytes_.reserve(bytes);
}

bool QuoteFileOutput::WriteBlock(std::string& error) {
  if (!WriteAll(fd_, bytes_)) {
    error = std::strerror(errno);
    return false;
  }
  bytes_.clear();
  wroteAny_ = true;
  return true;
}

bool QuoteFileOutput::Add(const FittedQuotation& quotation, std::string& error) {
  AppendQuoteRecord(quotation, bytes_);
  if (name_.empty() && bytes_.size() >= LineReader::kBlockSize) return WriteBlock(error);
  return true;
}

bool QuoteFileOutput::Finish(std::string& error) {
  if (name_.empty()) return bytes_.empty() || WriteBlock(error);
  return ReplaceOutputFile(name_, bytes_, error);
}

}  // namespace dictumix::quotes
