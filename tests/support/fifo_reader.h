#ifndef DICTUMIX_TESTS_SUPPORT_FIFO_READER_H_
#define DICTUMIX_TESTS_SUPPORT_FIFO_READER_H_

#include <string>
#include <thread>

namespace dictumix::testing {

// Reads a FIFO on a thread of its own, from its open until its last writer
// closes it.
class FifoReader {
 public:
  // Starts reading the FIFO `path`.
  explicit FifoReader(std::string path);
  // Finishes as after a failed writer, when Finish was not called.
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // Waits for the reader's end and gives what it read; when the writer
  // `failed`, first lets a reader still waiting for a writer go.
  std::string Finish(bool failed);

 private:
  std::string path_;
  std::string received_;
  std::thread thread_;
};

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_FIFO_READER_H_
