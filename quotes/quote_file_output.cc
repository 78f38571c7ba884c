/*
 * Gathers records in memory and passes them on in blocks, to a descriptor or a ReplacedOutputFile.
 * Finish must follow the last Add, because a block not yet full is written only there.
 */
#include "quotes/quote_file_output.h"

#include <cerrno>
#include <cstring>

#include "quotes/line_reader.h"
#include "quotes/record_format.h"

namespace dictumix::quotes {

QuoteFileOutput::QuoteFileOutput(int fd, std::string name) : fd_(fd) {
  if (!name.empty()) file_ = std::make_unique<ReplacedOutputFile>(std::move(name));
  bytes_.reserve(LineReader::kBlockSize + 1024);
}

bool QuoteFileOutput::WriteBlock(std::string& error) {
  if (file_) {
    if (!file_->Add(bytes_, error)) return false;
  } else if (!WriteAll(fd_, bytes_)) {
    error = std::strerror(errno);
    return false;
  } else {
    wroteAny_ = true;
  }
  bytes_.clear();
  return true;
}

bool QuoteFileOutput::Add(const FittedQuotation& quotation, std::string& error) {
  AppendQuoteRecord(quotation, bytes_);
  return bytes_.size() < LineReader::kBlockSize || WriteBlock(error);
}

bool QuoteFileOutput::Finish(std::string& error) {
  if (!file_) return bytes_.empty() || WriteBlock(error);
  // The file is finished even when nothing is held, as earlier blocks may already have gone to it.
  return (bytes_.empty() || WriteBlock(error)) && file_->Finish(error);
}

}  // namespace dictumix::quotes
