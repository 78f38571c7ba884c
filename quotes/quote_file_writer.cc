#include "quotes/quote_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "inputs/quote_record.h"
#include "runtime/system_calls.h"

namespace dictumix::quotes {

void AppendQuoteRecord(const FittedQuotation& quotation, std::string& out) {
  for (int field = 0; field < kQuotationLines; ++field) {
    if (static_cast<std::size_t>(field) < quotation.lines.size()) out.append(quotation.lines[static_cast<std::size_t>(field)]);
    out.push_back(static_cast<char>(kFieldDelimiter));
  }
  out.append(quotation.attribution);
  out.append("\r\n");
}

bool WriteAll(int fd, std::string_view bytes) {
  const WriteResult written = WriteWhole(fd, bytes, kFileWrites);
  if (!written.complete) errno = written.error == kShortWrite ? ENOSPC : written.error;
  return written.complete;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string pattern = (slash == std::string::npos ? std::string() : directory) + ".dictumix-quotes.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; give it what a created file gets.
  const mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, bytes);
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(name.data(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(name.data());
    error = std::strerror(saved);
  }
  return ok;
}

}  // namespace dictumix::quotes
