#ifndef DICTUMIX_QUOTES_QUOTE_FILE_OUTPUT_H_
#define DICTUMIX_QUOTES_QUOTE_FILE_OUTPUT_H_

#include <memory>
#include <string>

#include "quotes/fitted_quotation.h"

namespace dictumix {
class StreamedReplacement;
}

namespace dictumix::quotes {

// Where import puts the records it makes, in blocks as they come, so that
// memory stays flat whatever the input: the standard output, or a named
// file, replaced as a run replaces a display file (StreamedReplacement):
// the old file's permission bits, owner and group kept, a symbolic link
// kept with its target replaced, a new file given the usual mode under the
// umask. Nothing at the name changes before Finish, and a failure, or the
// end of the object without Finish, leaves the old file as it was.
class QuoteFileOutput {
 public:
  // The records go to `fd` when `name` is empty, else to the file `name`;
  // nothing is looked at or made before the first block.
  QuoteFileOutput(int fd, std::string name);
  ~QuoteFileOutput();

  // Adds the record of `quotation`: false with `error` set when a write
  // failed, after which nothing more is taken.
  bool Add(const FittedQuotation& quotation, std::string& error);
  // Writes what is still held: to the standard output, or to the named
  // file, which then takes the old file's place. False with `error` set to
  // the reason on a failure.
  bool Finish(std::string& error);
  // True once a block went to the standard output.
  bool WroteAny() const { return wroteAny_; }

 private:
  // Writes the block held so far.
  bool WriteBlock(std::string& error);

  int fd_;
  std::string name_;                                 // the named file; empty for the standard output
  std::unique_ptr<StreamedReplacement> replacement_;  // its replacement, once begun
  std::string bytes_;                                // the records not yet written
  bool wroteAny_ = false;
};

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_QUOTE_FILE_OUTPUT_H_
