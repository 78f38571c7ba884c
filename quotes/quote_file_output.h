#ifndef DICTUMIX_QUOTES_QUOTE_FILE_OUTPUT_H_
#define DICTUMIX_QUOTES_QUOTE_FILE_OUTPUT_H_

#include <string>

#include "quotes/fitted_quotation.h"

namespace dictumix::quotes {

// Where import puts the records it makes: the standard output, which gets
// them in blocks as they come (so memory stays flat whatever the input), or
// a named file, replaced whole once every record is known (so a failure on
// the way leaves the old file as it was).
class QuoteFileOutput {
 public:
  // The records go to `fd` when `name` is empty, else to the file `name`.
  QuoteFileOutput(int fd, std::string name);

  // Makes room at once for a named file of about `bytes` bytes, so that it
  // is not copied as it grows.
  void ExpectBytes(std::size_t bytes);
  // Adds the record of `quotation`: false with `error` set when a write to
  // the standard output failed.
  bool Add(const FittedQuotation& quotation, std::string& error);
  // Writes what is still held: to the standard output, or the whole file in
  // place of the old one. False with `error` set on a failure.
  bool Finish(std::string& error);
  // True once a block went to the standard output.
  bool WroteAny() const { return wroteAny_; }

 private:
  // Writes the block held so far to the standard output.
  bool WriteBlock(std::string& error);

  int fd_;
  std::string name_;
  std::string bytes_;  // the records not yet written
  bool wroteAny_ = false;
};

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_QUOTE_FILE_OUTPUT_H_
