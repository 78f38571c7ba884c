#ifndef DICTUMIX_QUOTES_QUOTE_FILE_OUTPUT_H_
#define DICTUMIX_QUOTES_QUOTE_FILE_OUTPUT_H_

#include <memory>
#include <string>

#include "quotes/fitted_quotation.h"
#include "quotes/quote_file_writer.h"

namespace dictumix::quotes {

// Where import puts the records it makes, in blocks as they come, so that
// memory stays flat whatever the input: the standard output, or a named
// file, whose new contents take the old file's place only once every
// record is written (so a failure on the way leaves the old file as it
// was).
class QuoteFileOutput {
 public:
  // The records go to `fd` when `name` is empty, else to the file `name`.
  QuoteFileOutput(int fd, std::string name);

  // Adds the record of `quotation`: false with `error` set when a write
  // failed.
  bool Add(const FittedQuotation& quotation, std::string& error);
  // Writes what is still held: to the standard output, or to the named
  // file, which then takes the old file's place. False with `error` set on
  // a failure.
  bool Finish(std::string& error);
  // True once a block went to the standard output.
  bool WroteAny() const { return wroteAny_; }

 private:
  // Writes the block held so far.
  bool WriteBlock(std::string& error);

  int fd_;
  std::unique_ptr<ReplacedOutputFile> file_;  // the named file; none for the standard output
  std::string bytes_;                         // the records not yet written
  bool wroteAny_ = false;
};

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_QUOTE_FILE_OUTPUT_H_
