#include "quotes/quote_file_output.h"

#include <cerrno>
#include <cstring>

#include "quotes/line_reader.h"
#include "quotes/quote_file_writer.h"
#include "runtime/errors/posix_error.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/files/streamed_replacement.h"

namespace dictumix::quotes {

namespace {

// The reason a failure to make the file at `name` gives, as a run gives it
// for a file it cannot open for writing: the directory that refuses a new
// file, the current directory a relative name was looked for in.
std::string OpenReason(int error, const std::string& name) {
  const FailureSubject subject{.name = name};
  const Diagnostic diagnostic = DiagnosticOf(SystemFailure(error, FileAction::kOpenForWriting, {}, &subject, name));
  if (diagnostic.reason.empty()) return diagnostic.what.empty() ? SystemReason(error) : diagnostic.what;
  return diagnostic.what.empty() ? diagnostic.reason : diagnostic.reason + " (" + diagnostic.what + ")";
}

// True when the replacement of the file at `name` failed; `error` is then
// set to the reason.
bool Failed(const Replacement& replacement, const std::string& name, std::string& error) {
  if (replacement.refused) {
    error = replacement.refusal.empty() ? "a symbolic link or FIFO of another user in a directory others may "
                                          "write to, which is not followed"
                                        : replacement.refusal;
    return true;
  }
  constexpr char kInPlace[] =
      "it can only be written over in place (it has other hard links, or its directory allows no new file or no "
      "rename over it), ";
  switch (replacement.inPlace) {
    case InPlaceRefusal::kShorter:
      error = std::string(kInPlace) +
              "and the new quote file is shorter than the old one, which a stop between the write and the cut "
              "would leave torn; empty it first to write it all the same";
      return true;
    case InPlaceRefusal::kUnreadable:
      error = std::string(kInPlace) + "and it cannot be read, so a failed write could not be taken back";
      return true;
    case InPlaceRefusal::kNone:
      break;
  }
  if (replacement.error == 0) return false;
  error = OpenReason(replacement.error, name);
  return true;
}

}  // namespace

QuoteFileOutput::QuoteFileOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
  bytes_.reserve(LineReader::kBlockSize + 1024);
}

QuoteFileOutput::~QuoteFileOutput() = default;

bool QuoteFileOutput::WriteBlock(std::string& error) {
  if (name_.empty()) {
    if (!WriteAll(fd_, bytes_)) {
      error = std::strerror(errno);
      return false;
    }
    wroteAny_ = true;
  } else {
    if (!replacement_) {
      replacement_ = std::make_unique<StreamedReplacement>();
      if (Failed(replacement_->Begin(name_), name_, error)) return false;
    }
    if (const int written = replacement_->Add(bytes_); written != 0) {
      error = SystemReason(written);
      return false;
    }
  }
  bytes_.clear();
  return true;
}

bool QuoteFileOutput::Add(const FittedQuotation& quotation, std::string& error) {
  AppendQuoteRecord(quotation, bytes_);
  return bytes_.size() < LineReader::kBlockSize || WriteBlock(error);
}

bool QuoteFileOutput::Finish(std::string& error) {
  if (!WriteBlock(error)) return false;
  return name_.empty() || !Failed(replacement_->Finish(), name_, error);
}

}  // namespace dictumix::quotes
