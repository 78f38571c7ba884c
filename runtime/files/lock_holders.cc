/*
 * Finds who holds a lock on a file by matching its device and inode against each line of the lock
 * table. LockHolders reads the table in one go, has ParseLockLine take each line apart, and looks
 * up the command of each matching process under /proc. Lines that do not parse are passed over, so
 * the result can be empty though the file is locked.
 */
#include "runtime/files/lock_holders.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>

#include "runtime/base/system_calls.h"

namespace dictumix {

namespace {

// A small system file whole, or nothing where it cannot be read.
std::string ReadSystemFile(const std::string& path) {
  std::string bytes;
  const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return bytes;
  char block[4096];
  // Read until nothing more comes, as files under /proc give 0 for their size.
  for (ssize_t n; (n = ReadRetrying(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(n));
  CloseDescriptor(fd);
  return bytes;
}

}  // namespace

std::optional<HeldLock> ParseLockLine(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string_view::npos) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  // The arrow of a waiter's line would shift the later words by one, putting the pid and place at
  // the wrong indexes.
  if (words.size() < 6 || words[1] == "->") return std::nullopt;
  // "MAJOR:MINOR:INODE", the device numbers in hexadecimal.
  unsigned int major = 0;
  unsigned int minor = 0;
  unsigned long long inode = 0;
  const std::string_view place = words[5];
  const char* const end = place.data() + place.size();
  // "fe:00:5678" gives major 254, minor 0 and inode 5678.
  auto [afterMajor, majorError] = std::from_chars(place.data(), end, major, 16);
  if (majorError != std::errc() || afterMajor == end || *afterMajor != ':') return std::nullopt;
  auto [afterMinor, minorError] = std::from_chars(afterMajor + 1, end, minor, 16);
  if (minorError != std::errc() || afterMinor == end || *afterMinor != ':') return std::nullopt;
  auto [afterInode, inodeError] = std::from_chars(afterMinor + 1, end, inode, 10);
  if (inodeError != std::errc() || afterInode == afterMinor + 1) return std::nullopt;
  const std::string_view pid = words[4];
  // LockHolders builds a /proc path from the pid, so only digits pass; "-1" fails on its sign.
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos || pid == "0") return std::nullopt;
  return HeldLock{.pid = std::string(pid), .device = makedev(major, minor), .inode = static_cast<ino_t>(inode)};
}

std::vector<std::string> LockHolders(const struct stat& file, const char* lockTable) {
  std::vector<std::string> holders;
  const std::string table = ReadSystemFile(lockTable);
  std::string_view rest = table;
  while (holders.size() < kMostLockHoldersNamed && !rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    // A last line without a newline has end at the size already, and one more would run past the
    // view.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const std::optional<HeldLock> lock = ParseLockLine(line);
    if (!lock || lock->device != file.st_dev || lock->inode != file.st_ino) continue;
    // A process that has ended since the table was read leaves this empty, and is then named by
    // its pid alone.
    std::string command = ReadSystemFile("/proc/" + lock->pid + "/comm");
    command.erase(std::min(command.find('\n'), command.size()));
    std::string holder = "process " + lock->pid + (command.empty() ? "" : " (" + command + ")");
    // One process can hold several locks on the file; repeats do not count towards the limit.
    if (std::find(holders.begin(), holders.end(), holder) == holders.end()) holders.push_back(std::move(holder));
  }
  return holders;
}

}  // namespace dictumix
