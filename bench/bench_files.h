#ifndef DICTUMIX_BENCH_BENCH_FILES_H_
#define DICTUMIX_BENCH_BENCH_FILES_H_

#include <string>
#include <string_view>

#include "runtime/lines/text.h"

namespace dictumix::bench {

// A fresh directory under the system's temporary directory for the files a
// benchmark reads; removed with everything in it when the object goes.
class BenchDirectory {
 public:
  BenchDirectory();
  ~BenchDirectory();
  BenchDirectory(const BenchDirectory&) = delete;
  BenchDirectory& operator=(const BenchDirectory&) = delete;

  // Writes `bytes` to the file `name` in the directory; returns its full name.
  Text WriteFile(std::string_view name, std::string_view bytes);

 private:
  std::string path_;
};

// A quotation record of about `length` bytes: six quotation fields and an
// attribution separated by the byte 254, padded with words to the length.
std::string SampleRecord(int length);

}  // namespace dictumix::bench

#endif  // DICTUMIX_BENCH_BENCH_FILES_H_
