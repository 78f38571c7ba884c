#include "runtime/files/sequential_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/paths/file_failures.h"
#include "runtime/paths/file_identity.h"
#include "runtime/paths/file_name.h"
#include "runtime/paths/fifo_peer.h"
#include "runtime/paths/file_opening.h"
#include "runtime/files/new_file.h"
#include "runtime/files/pending_replacement.h"
#include "runtime/files/file_writer.h"
#include "runtime/lines/line_scanner.h"
#include "runtime/files/number_reader.h"
#include "runtime/errors/posix_error.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/files/same_file_rule.h"
#include "runtime/base/signal_hold.h"
#include "runtime/base/system_calls.h"

namespace dictumix {

namespace {

constexpr std::uint16_t kSegment = segment::kFiles;
constexpr FailureLocation kOpenInputLocation{kSegment, 0x0010};
constexpr FailureLocation kOpenOutputLocation{kSegment, 0x0020};
constexpr FailureLocation kAtEndLocation{kSegment, 0x0030};
constexpr FailureLocation kReadLineLocation{kSegment, 0x0040};
constexpr FailureLocation kReadIntegerLocation{kSegment, 0x0050};
constexpr FailureLocation kRewindLocation{kSegment, 0x0060};
constexpr FailureLocation kWriteTextLocation{kSegment, 0x0070};
constexpr FailureLocation kWriteLineLocation{kSegment, 0x0080};
constexpr FailureLocation kWriteIntegerLocation{kSegment, 0x0090};
constexpr FailureLocation kCloseLocation{kSegment, 0x00A0};
constexpr FailureLocation kCloseAllLocation{kSegment, 0x00B0};
// A gathered file's open fails as an OpenOutput does, at its location, so
// the report of each failure at the opens stays what it was.
constexpr FailureLocation kReplaceGatheredLocation{kSegment, 0x00C0};

// The bytes a gathered file reserves at its opening: a bulletin's worth.
constexpr std::size_t kGatheredReserve = 4096;
constexpr int kHighestNumber = 255;
// The files a run has open at most, the table's room from the start.
constexpr std::size_t kUsualFiles = 8;
// A record is at most as long as the longest Text.
constexpr int kLongestRecord = Text::kMaxLength;
// The bytes one read of a file open for reading asks for, whatever its
// record length: 64 KiB took a 100 MB file at the speed of cat, where
// smaller blocks cost more system calls and larger ones fell out of the
// processor's caches.
constexpr int kReadBlock = 65536;

enum class Direction { kReading, kWriting };

// One open file of the table; its reading state is the LineInput's.
struct OpenFile : LineInput {
  int number = 0;                     // the file number, 1 to 255
  Direction direction = Direction::kReading;  // fixed at opening
  FileKind kind = FileKind::kRegular;  // how the system file takes writes
  // Reading: kReadBlock bytes, the LineInput's buffer.
  std::unique_ptr<char[]> buffer;
  int recordLength = 0;               // as opened; the writing buffer's size
  // The descriptor as opened and the reading state are the LineInput's; a
  // file open for writing, but a gathered one, is written through `writer`.
  FileWriter writer;
  FailureSubject naming;   // its name and role, for the diagnostics; the line being read
  int linesRead = 0;       // reading: the lines handed out or passed over since the start
  // Gathered (OpenGathered): the bytes written so far, all of them, kept
  // here until ReplaceGathered puts them in the file's place; `place` is
  // where its opening walked to (the file is made there if it is missing),
  // and `replaced` tells that the file holds them now.
  bool gathered = false;
  std::string gatheredBytes;
  FilePlace place;
  bool replaced = false;
  // Discarded (OpenDiscarded): no system file behind the number; writes are
  // taken and dropped.
  bool discarded = false;
};

// A file of the table not yet holding a system file, opened as `name` in
// the role `role` (whose description it takes).
std::unique_ptr<OpenFile> NewOpenFile(int number, Direction direction, int recordLength,
                                      const std::string& name, FileRole& role) {
  auto file = std::make_unique<OpenFile>();
  file->naming.name = name;
  file->naming.role = std::move(role.description);
  file->subject = &file->naming;
  file->number = number;
  file->direction = direction;
  file->recordLength = recordLength;
  return file;
}

// Gives `file` its buffer of `size` bytes, never zero-filled: only the
// bytes a read or a write puts in are used.
void GiveBuffer(OpenFile& file, int size) {
  file.buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
  file.bytes = file.buffer.get();
  file.capacity = size;
}

}  // namespace

struct SequentialFiles::Table {
  // Indexed by file number, 0 unused, up to the highest number used: no
  // number above it has been used, so the scans stop there.
  std::vector<std::unique_ptr<OpenFile>> byNumber;
  int highestUsed = 0;  // byNumber's size less one
  SameFileRule rule;    // what the open files are, for the same-file rule

  // Room for the files of a run without growing.
  Table() {
    byNumber.reserve(kUsualFiles + 1);
    byNumber.resize(1);
  }

  // The files from number 1 up to the highest used, some of them empty.
  std::span<const std::unique_ptr<OpenFile>> Used() const {
    return std::span(byNumber).subspan(1, static_cast<std::size_t>(highestUsed));
  }

  // Puts `file` into the table under its number, holding the system file
  // `fd` whose status is `status`; `missing` (taken over; null when the
  // name reached a file) is what was found of its name when it reached no
  // file just before the open.
  void Insert(std::unique_ptr<OpenFile> file, int fd, const std::string& path, const struct stat& status,
              MissingName* missing = nullptr) {
    file->fd = fd;
    file->kind = KindOf(status.st_mode);
    file->readAction = file->kind == FileKind::kDevice ? FileAction::kReadDevice : FileAction::kReadFile;
    rule.Add(file->number, missing ? FileIdentity(std::move(*missing), status) : FileIdentity(path, status),
             file->direction == Direction::kWriting, file->naming);
    if (file->direction == Direction::kWriting && !file->gathered) {
      file->writer = FileWriter(fd, file->kind, file->recordLength);
    }
    Place(std::move(file));
  }

  // Puts `file` into the table under its number, as it is.
  void Place(std::unique_ptr<OpenFile> file) {
    if (file->number > highestUsed) {
      highestUsed = file->number;
      byNumber.resize(static_cast<std::size_t>(highestUsed) + 1);
    }
    byNumber[static_cast<std::size_t>(file->number)] = std::move(file);
  }

  OpenFile* Find(int number) const {
    if (number < 1 || number > highestUsed) return nullptr;
    return byNumber[static_cast<std::size_t>(number)].get();
  }

  // The file open under `number`: failure 52 when none is, `wrongMode`
  // when it is open in the other direction.
  OpenFile& Use(int number, Direction direction, int wrongMode, FailureLocation where) const {
    OpenFile* file = Find(number);
    if (file == nullptr) throw RunTimeError(failure::kBadFileNameOrNumber, where);
    if (file->direction != direction) throw RunTimeError(wrongMode, where);
    return *file;
  }

  // Failure 52 for a number outside 1 to 255, 55 for one in use, 5 for a
  // record length outside 1 to the longest Text.
  void CheckFree(int number, int recordLength, FailureLocation where) const {
    if (number < 1 || number > kHighestNumber) throw RunTimeError(failure::kBadFileNameOrNumber, where);
    if (Find(number) != nullptr) throw RunTimeError(failure::kFileAlreadyOpen, where);
    if (recordLength <= 0 || recordLength > kLongestRecord) {
      throw RunTimeError(failure::kIllegalFunctionCall, where);
    }
  }

  // Takes the file under `number` out of the table (and out of the rule).
  void Drop(int number) {
    rule.Remove(number);
    byNumber[static_cast<std::size_t>(number)].reset();
  }

  // Ends the file at once without writing more or cutting anything: the
  // descriptor is closed and the file removed from the table. A cut could
  // only take away old bytes past what the file took, and a write refused
  // from its first byte on (a size limit, a full disk) leaves the file as
  // it was, so a counter file keeps its number.
  void GiveUp(OpenFile& file) {
    CloseDescriptor(file.fd);
    Drop(file.number);
  }

  // Puts `bytes` into the file: a gathered file keeps them; any other takes
  // them through its writer. When a write-out is taken only in part or not
  // at all, the file is given up and the failure raised.
  void Put(OpenFile& file, std::string_view bytes, FailureLocation where) {
    if (file.discarded) return;
    if (file.gathered) {
      file.gatheredBytes.append(bytes);
      return;
    }
    if (!file.writer.Put(bytes)) {
      const FileAction action = file.kind == FileKind::kDevice ? FileAction::kWriteDevice : FileAction::kWriteFile;
      const FailureSubject subject = std::move(file.naming);
      const int error = file.writer.Error();
      GiveUp(file);
      RaiseSystemFailure(error, action, where, &subject);
    }
  }

  // Closes the file under `number`, if any: a file open for writing gets
  // its write-out and is cut to what it has taken. The file leaves the
  // table even when that fails, and then the failure is raised.
  void Close(int number, FailureLocation where) {
    OpenFile* file = Find(number);
    if (file == nullptr) return;
    if (file->discarded) {
      Drop(number);
      return;
    }
    if (file->direction == Direction::kReading || file->gathered) {
      // A gathered file not replaced by now keeps its old contents.
      CloseDescriptor(file->fd);
      Drop(number);
      return;
    }
    const bool finished = file->writer.Finish();
    int error = finished ? 0 : file->writer.Error();
    const int closeError = CloseDescriptor(file->fd);
    if (finished) error = closeError;
    const FileAction action = file->kind == FileKind::kDevice ? FileAction::kWriteDevice : FileAction::kWriteFile;
    const FailureSubject subject = std::move(file->naming);
    Drop(number);
    if (!finished || error != 0) RaiseSystemFailure(error, action, where, &subject);
  }

  // Puts the gathered bytes of every gathered file not yet replaced in the
  // file's place, all of them or none, as ReplaceGathered says.
  void ReplaceGathered(FailureLocation where) {
    const std::vector<OpenFile*> gathered = GatheredFiles();
    if (gathered.empty()) return;
    // From the first new file made to the last rename, no signal that ends
    // the run from outside may leave a new file behind or one display file
    // changed without the other.
    const SignalHold hold = SignalHold::Ending();
    const std::size_t count = gathered.size();
    const auto pending = std::make_unique<PendingReplacement[]>(count);
    // Takes back every replacement not committed, gives `file` up and
    // raises its failure.
    const auto fail = [&](OpenFile& file, int error, FileAction action, bool refused) {
      for (std::size_t i = 0; i < count; ++i) pending[i].Abandon();
      const FailureSubject subject = std::move(file.naming);
      GiveUp(file);
      if (refused) throw PlantedInSharedDirectory(subject, where);
      RaiseSystemFailure(error, action, where, &subject);
    };
    // First the regular files: each new file made and written beside the
    // old one, or the bytes written over a file that cannot be replaced
    // whole, which can be taken back. Nothing a reader sees has changed.
    for (std::size_t i = 0; i < count; ++i) {
      OpenFile& file = *gathered[i];
      if (file.kind != FileKind::kRegular) continue;
      const Replacement prepared = pending[i].Prepare(file.place, file.fd, file.gatheredBytes);
      if (prepared.refused || prepared.error != 0) {
        fail(file, prepared.error, FileAction::kWriteFile, prepared.refused);
      }
    }
    // Then the pipes and devices, which take the bytes as they come and
    // cannot give them back: only once every regular file is ready, and
    // before any of them changes.
    for (OpenFile* file : gathered) {
      if (file->kind == FileKind::kRegular) continue;
      const bool device = file->kind == FileKind::kDevice;
      const SignalHold pipe = SignalHold::Pipe(!device);
      const WriteResult result = WriteWhole(file->fd, file->gatheredBytes, device ? kDeviceWrites : kFileWrites);
      if (!result.complete) fail(*file, result.error, device ? FileAction::kWriteDevice : FileAction::kWriteFile, false);
    }
    // Last the renames (and the cuts of files written in place), the
    // largest file first: a kill between two of them leaves the larger
    // file new beside the smaller one old.
    for (std::size_t i = 0; i < count; ++i) {
      OpenFile& file = *gathered[i];
      if (file.kind == FileKind::kRegular) {
        const int error = pending[i].Commit();
        if (error != 0) fail(file, error, FileAction::kWriteFile, false);
      }
    }
    for (OpenFile* file : gathered) {
      file->replaced = true;
      file->gatheredBytes = std::string();
    }
  }

  // Every gathered file not yet replaced, the largest first (in number
  // order among equals).
  std::vector<OpenFile*> GatheredFiles() const {
    std::vector<OpenFile*> gathered;
    gathered.reserve(static_cast<std::size_t>(highestUsed));
    for (const std::unique_ptr<OpenFile>& file : Used()) {
      if (file && file->gathered && !file->replaced) gathered.push_back(file.get());
    }
    std::ranges::sort(gathered, [](const OpenFile* a, const OpenFile* b) {
      if (a->gatheredBytes.size() != b->gatheredBytes.size()) return a->gatheredBytes.size() > b->gatheredBytes.size();
      return a->number < b->number;
    });
    return gathered;
  }
};

SequentialFiles::SequentialFiles() : table_(std::make_unique<Table>()) {}

SequentialFiles::~SequentialFiles() {
  for (const std::unique_ptr<OpenFile>& entry : table_->Used()) {
    if (entry && !entry->discarded) CloseDescriptor(entry->fd);
  }
}

int SequentialFiles::FreeFileNumber() const {
  int number = 1;
  while (table_->Find(number) != nullptr) ++number;
  return number;
}

void SequentialFiles::OpenInput(const Text& name, int number, int recordLength, FileRole role) {
  const FailureLocation where = kOpenInputLocation;
  const std::string path = CheckedName(name, where, role);
  table_->CheckFree(number, recordLength, where);
  std::unique_ptr<OpenFile> file = NewOpenFile(number, Direction::kReading, recordLength, path, role);
  // Without blocking, so that neither a FIFO without a writer nor a device
  // waiting for a line (a modem's carrier) holds the run up here.
  struct stat status {};
  const int fd = OpenFollowingSafely(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, OpenAtRetrying, where,
                                     file->naming, status);
  if (fd < 0) RaiseSystemFailure(errno, FileAction::kOpenForReading, where, &file->naming, path);
  int error = 0;
  // A directory opens but cannot be read as a file: refuse it here.
  if (error == 0 && S_ISDIR(status.st_mode)) error = EISDIR;
  if (error == 0 && S_ISFIFO(status.st_mode) && !FifoHasWriter(fd)) {
    CloseDescriptor(fd);
    throw NoPeer(file->naming, /*reading=*/true, where);
  }
  if (error == 0) error = BlockAgain(fd, status);
  if (error != 0) {
    CloseDescriptor(fd);
    RaiseSystemFailure(error, FileAction::kOpenForReading, where, &file->naming, path);
  }
  // A file open for writing is read by nobody, this run included: what it
  // holds is about to be replaced.
  if (const FailureSubject* open = table_->rule.WritingTo(status)) {
    CloseDescriptor(fd);
    throw AlreadyOpen(file->naming, *open, where);
  }
  file->endless = !S_ISREG(status.st_mode);  // a regular file has an end
  GiveBuffer(*file, kReadBlock);
  table_->Insert(std::move(file), fd, path, status);
}

void SequentialFiles::OpenOutput(const Text& name, int number, int recordLength, FileRole role) {
  OpenForWriting(name, number, recordLength, std::move(role), /*gathered=*/false);
}

void SequentialFiles::OpenGathered(const Text& name, int number, FileRole role) {
  OpenForWriting(name, number, kDefaultRecordLength, std::move(role), /*gathered=*/true);
}

void SequentialFiles::OpenDiscarded(int number) {
  table_->CheckFree(number, kDefaultRecordLength, kOpenOutputLocation);
  FileRole none;
  std::unique_ptr<OpenFile> file = NewOpenFile(number, Direction::kWriting, kDefaultRecordLength, std::string(), none);
  file->discarded = true;
  table_->Place(std::move(file));
}

void SequentialFiles::ReplaceGathered() { table_->ReplaceGathered(kReplaceGatheredLocation); }

void SequentialFiles::OpenForWriting(const Text& name, int number, int recordLength, FileRole role,
                                     bool gathered) {
  const FailureLocation where = kOpenOutputLocation;
  const std::string path = CheckedName(name, where, role);
  table_->CheckFree(number, recordLength, where);
  std::unique_ptr<OpenFile> file = NewOpenFile(number, Direction::kWriting, recordLength, path, role);
  std::optional<MissingName> missing;
  // Same-file rule, before anything is opened or created: an existing file
  // by its identity (so links to an open file count), a missing one by its
  // place.
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    if (const FailureSubject* open = table_->rule.Holding(status)) throw AlreadyOpen(file->naming, *open, where);
  } else if (errno == ENOENT) {
    missing.emplace(path);
    if (const FailureSubject* open = table_->rule.Naming(*missing)) throw AlreadyOpen(file->naming, *open, where);
  }
  // Never O_TRUNC: the old contents stay until they are written over. A
  // gathered file is opened all the same, so that a name that cannot be
  // created or written fails here, and a file that did not exist exists
  // from now on. Without blocking: a FIFO without a reader fails after a
  // short wait instead of holding the run up for ever.
  // A regular file is opened for reading as well where the run may read
  // it, so that a write over it in place can be taken back (Overwrite); a
  // FIFO or device is opened for writing only, so that a FIFO still waits
  // for a reader of its own.
  // A gathered file that is missing is not made here but by its
  // replacement, in the place the walk reached, so a failed run leaves none.
  const int flags = (gathered ? 0 : O_CREAT) | O_CLOEXEC | O_NOCTTY;
  FilePlace* const place = gathered ? &file->place : nullptr;
  const bool readable = !missing && S_ISREG(status.st_mode);
  int fd = OpenFollowingSafely(path, (readable ? O_RDWR : O_WRONLY) | flags, OpenForWritingWithoutWaitingAt, where,
                               file->naming, status, place);
  if (readable && fd >= 0 && !S_ISREG(status.st_mode)) {
    CloseDescriptor(fd);
    fd = -1;
    errno = EACCES;
  }
  if (readable && fd < 0 && errno == EACCES) {
    fd = OpenFollowingSafely(path, O_WRONLY | flags, OpenForWritingWithoutWaitingAt, where, file->naming, status,
                             place);
  }
  if (fd < 0 && gathered && errno == ENOENT && file->place.Reached()) {
    // Its directory must take a new file, as the creating open would ask.
    if (faccessat(file->place.Directory(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
      RaiseSystemFailure(errno, FileAction::kOpenForWriting, where, &file->naming, path);
    }
    if (!missing) missing.emplace(path);
    status = CreatedFileStatus();
    file->gathered = true;
    file->gatheredBytes.reserve(kGatheredReserve);
    table_->Insert(std::move(file), -1, path, status, &*missing);
    return;
  }
  if (fd < 0) {
    const int error = errno;
    if (error == ENXIO && IsFifo(path)) throw NoPeer(file->naming, /*reading=*/false, where);
    throw OpenForWritingFailure(error, file->naming, path, where);
  }
  if (const int error = BlockAgain(fd, status); error != 0) {
    CloseDescriptor(fd);
    RaiseSystemFailure(error, FileAction::kOpenForWriting, where, &file->naming, path);
  }
  // The file may have been replaced since it was looked at.
  if (const FailureSubject* open = table_->rule.Holding(status)) {
    CloseDescriptor(fd);
    throw AlreadyOpen(file->naming, *open, where);
  }
  if (gathered) {
    file->gathered = true;
    file->gatheredBytes.reserve(kGatheredReserve);
  }
  table_->Insert(std::move(file), fd, path, status, missing ? &*missing : nullptr);
}

bool SequentialFiles::AtEnd(int number) {
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kBadFileMode, kAtEndLocation);
  return !file.HaveByte(kAtEndLocation);
}

Text SequentialFiles::ReadLine(int number) {
  Text line;
  ReadLine(number, line);
  return line;
}

void SequentialFiles::ReadLine(int number, Text& line) {
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kInputPastEnd, kReadLineLocation);
  file.naming.line = file.linesRead + 1;
  if (!file.HaveByte(kReadLineLocation)) throw NoLineLeft(file.naming, file.linesRead, kReadLineLocation);
  dictumix::ReadLine(file, line, kReadLineLocation);
  ++file.linesRead;
}

bool SequentialFiles::TryReadLine(int number, Text& line) {
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kInputPastEnd, kReadLineLocation);
  file.naming.line = file.linesRead + 1;
  if (!file.HaveByte(kReadLineLocation)) return false;
  dictumix::ReadLine(file, line, kReadLineLocation);
  ++file.linesRead;
  return true;
}

int SequentialFiles::SkipLines(int number, int count) {
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kInputPastEnd, kReadLineLocation);
  file.naming.line = 0;  // a failure may come in any of the lines passed over
  const int passed = dictumix::SkipLines(file, count, kReadLineLocation);
  file.linesRead += passed;
  return passed;
}

std::int16_t SequentialFiles::ReadInteger(int number) {
  bool digit = false;
  return ReadInteger(number, digit);
}

std::int16_t SequentialFiles::ReadInteger(int number, bool& digit) {
  const FailureLocation where = kReadIntegerLocation;
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kInputPastEnd, where);
  return ReadNumber(file, file.naming, where, digit);
}

void SequentialFiles::Rewind(int number) {
  OpenFile& file = table_->Use(number, Direction::kReading, failure::kBadFileMode, kRewindLocation);
  if (lseek(file.fd, 0, SEEK_SET) < 0) {
    RaiseSystemFailure(errno, FileAction::kSeek, kRewindLocation, &file.naming);
  }
  file.linesRead = 0;
  file.count = 0;
  file.next = 0;
  file.endMet = false;
}

void SequentialFiles::WriteText(int number, const Text& text) { WriteText(number, text.Bytes()); }

void SequentialFiles::WriteText(int number, std::string_view bytes) {
  OpenFile& file = table_->Use(number, Direction::kWriting, failure::kBadFileMode, kWriteTextLocation);
  table_->Put(file, bytes, kWriteTextLocation);
}

void SequentialFiles::WriteLine(int number, const Text& text) { WriteLine(number, text.Bytes()); }

void SequentialFiles::WriteLine(int number, std::string_view bytes) {
  OpenFile& file = table_->Use(number, Direction::kWriting, failure::kBadFileMode, kWriteLineLocation);
  table_->Put(file, bytes, kWriteLineLocation);
  table_->Put(file, "\r\n", kWriteLineLocation);
}

void SequentialFiles::WriteInteger(int number, std::int16_t value) {
  OpenFile& file = table_->Use(number, Direction::kWriting, failure::kBadFileMode, kWriteIntegerLocation);
  // Sign byte, up to five digits, a blank, CR LF.
  std::array<char, 9> form{};
  std::size_t length = 0;
  form[length++] = value < 0 ? '-' : ' ';
  int magnitude = value < 0 ? -static_cast<int>(value) : value;
  std::array<char, 5> digits{};
  std::size_t digitCount = 0;
  do {
    digits[digitCount++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (digitCount > 0) form[length++] = digits[--digitCount];
  form[length++] = ' ';
  form[length++] = '\r';
  form[length++] = '\n';
  table_->Put(file, std::string_view(form.data(), length), kWriteIntegerLocation);
}

void SequentialFiles::Close(int number) { table_->Close(number, kCloseLocation); }

void SequentialFiles::CloseAll() {
  for (int number = 1; number <= table_->highestUsed; ++number) table_->Close(number, kCloseAllLocation);
}

}  // namespace dictumix
