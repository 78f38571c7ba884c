/*
 * Looks up account names and numbers by reading a whole account file into memory and walking its
 * lines until the first match. Both lookups share that walk and differ only in which field they
 * compare. A file that cannot be opened reads as empty, so it looks the same as an unknown
 * account, and the callers fall back to the number.
 */
#include "runtime/base/account_names.h"

#include <fcntl.h>

#include <charconv>
#include <string>
#include <string_view>

#include "runtime/base/system_calls.h"

namespace dictumix {

namespace {

// The account files are small; one bigger than this is read no further.
constexpr std::size_t kMostAccountBytes = 4 * 1024 * 1024;

// "" when it cannot be read.
std::string ReadAccountFile(const char* path) {
  std::string bytes;
  // O_NONBLOCK keeps the open from waiting for a writer should the path be a FIFO.
  const int fd = OpenRetrying(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return bytes;
  char block[8192];
  for (;;) {
    const ssize_t n = ReadRetrying(fd, block, sizeof block);
    if (n <= 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
    // Tested after the append, so the text may pass the limit by up to one block, and its last
    // line may be cut short.
    if (bytes.size() > kMostAccountBytes) break;
  }
  CloseDescriptor(fd);
  return bytes;
}

// Decimal digits only.
std::optional<unsigned> Number(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing characters such as 12x; a value too large for unsigned comes
  // back as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Calls `each(name, id)` for every well-formed line "name:x:id:..." of
// `bytes` until it returns true.
template <class Each>
void ForEachAccount(std::string_view bytes, Each&& each) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // A last line without a newline is still handled, and then ends the loop.
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    const std::size_t first = line.find(':');
    if (first == 0 || first == std::string_view::npos) continue;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::size_t third = line.find(':', second + 1);
    // Without a third colon the count is huge and substr stops at the line's end, so name:x:5
    // still gives 5.
    const std::optional<unsigned> id = Number(line.substr(second + 1, third - second - 1));
    if (id && each(line.substr(0, first), *id)) return;
  }
}

}  // namespace

std::optional<std::string> NameInAccountFile(const char* path, unsigned id) {
  std::optional<std::string> found;
  ForEachAccount(ReadAccountFile(path), [&](std::string_view name, unsigned each) {
    // Copies the name, which points into file text that is gone once this statement ends.
    if (each == id) found.emplace(name);
    return found.has_value();
  });
  return found;
}

std::optional<unsigned> IdInAccountFile(const char* path, std::string_view name) {
  std::optional<unsigned> found;
  ForEachAccount(ReadAccountFile(path), [&](std::string_view each, unsigned id) {
    if (each == name) found = id;
    return found.has_value();
  });
  return found;
}

std::string UserName(uid_t uid) {
  return NameInAccountFile("/etc/passwd", uid).value_or(std::to_string(uid));
}

std::string GroupName(gid_t gid) {
  return NameInAccountFile("/etc/group", gid).value_or(std::to_string(gid));
}

std::optional<gid_t> GroupId(std::string_view name) {
  // Names go first, so a group whose name is all digits wins over the group with that number.
  if (const std::optional<unsigned> id = IdInAccountFile("/etc/group", name)) return static_cast<gid_t>(*id);
  if (const std::optional<unsigned> number = Number(name)) return static_cast<gid_t>(*number);
  return std::nullopt;
}

}  // namespace dictumix
