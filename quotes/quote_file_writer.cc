#include "quotes/quote_file_writer.h"

#include <cerrno>
#include <utility>

#include "runtime/errors/posix_error.h"
#include "runtime/base/system_calls.h"

namespace dictumix::quotes {

namespace {

// The reason for a replacement that failed, for a message.
std::string ReasonOf(const Replacement& replacement) {
  if (replacement.refused) {
    return "a symbolic link or FIFO of another user in a directory others may write to, which is not followed";
  }
  constexpr char kInPlace[] =
      "it can only be written over in place (it has other hard links, or no new file may be made beside it), ";
  switch (replacement.inPlace) {
    case InPlaceRefusal::kShorter:
      return std::string(kInPlace) +
             "and the new quote file is shorter than the old one, which a stop between the write and the cut "
             "would leave torn; empty it first to write it all the same";
    case InPlaceRefusal::kUnreadable:
      return std::string(kInPlace) + "and it cannot be read, so a failed write could not be taken back";
    case InPlaceRefusal::kNone:
      break;
  }
  return SystemReason(replacement.error);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  const WriteResult written = WriteWhole(fd, bytes, kFileWrites);
  if (!written.complete) errno = written.error == kShortWrite ? ENOSPC : written.error;
  return written.complete;
}

ReplacedOutputFile::ReplacedOutputFile(std::string path) : path_(std::move(path)) {}

bool ReplacedOutputFile::Begin(std::string& error) {
  if (begun_) return true;
  const Replacement begun = replacement_.Begin(path_);
  if (begun.refused || begun.error != 0 || begun.inPlace != InPlaceRefusal::kNone) {
    error = ReasonOf(begun);
    return false;
  }
  begun_ = true;
  return true;
}

bool ReplacedOutputFile::Add(std::string_view bytes, std::string& error) {
  if (!Begin(error)) return false;
  const int written = replacement_.Add(bytes);
  if (written == 0) return true;
  error = SystemReason(written);
  return false;
}

bool ReplacedOutputFile::Finish(std::string& error) {
  if (!Begin(error)) return false;
  const Replacement finished = replacement_.Finish();
  if (!finished.refused && finished.error == 0 && finished.inPlace == InPlaceRefusal::kNone) return true;
  error = ReasonOf(finished);
  return false;
}

}  // namespace dictumix::quotes
