#ifndef DICTUMIX_QUOTES_LINE_READER_H_
#define DICTUMIX_QUOTES_LINE_READER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace dictumix::quotes {

// The lines of a text file read in blocks from a descriptor: a line ends at
// LF, CR LF or a CR alone, and the last line needs no line end. A byte
// order mark at the very start is passed over. Memory stays bounded
// whatever the input: a line longer than the reader's limit is passed over
// to its end, only its first `limit` bytes kept.
class LineReader {
 public:
  // The size of a read block.
  static constexpr std::size_t kBlockSize = 65536;

  // Reads from `fd` (which stays the caller's), keeping at most `limit`
  // bytes of a line.
  LineReader(int fd, std::size_t limit);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, without its line end, in `line` (valid up to the next
  // call); `tooLong` tells whether it was longer than the limit and cut to
  // it. False at the end of the input or when a read fails (error()).
  bool Next(std::string_view& line, bool& tooLong);
  // The error value of a failed read, 0 when none failed.
  int error() const { return error_; }

 private:
  // Reads the next block: false at the end of the input or on a failure.
  bool Fill();

  int fd_;
  std::size_t limit_;
  std::unique_ptr<char[]> block_;
  std::size_t begin_ = 0;   // the first byte of the block not yet handed out
  std::size_t end_ = 0;     // the end of the block's bytes
  bool atEnd_ = false;      // true once the input has ended (or failed)
  bool started_ = false;    // true once the first block was read
  bool skipLf_ = false;     // true when the last line ended at a CR that may be followed by its LF
  std::string spanning_;    // a line that runs over the end of a block
  int error_ = 0;
};

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_LINE_READER_H_
