#include "runtime/files/sequential_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/paths/file_failures.h"
#include "runtime/paths/file_identity.h"
#include "runtime/paths/file_name.h"
#include "runtime/files/file_table.h"
#include "runtime/files/file_writer.h"
#include "runtime/files/gathered_replacement.h"
#include "runtime/files/new_file.h"
#include "runtime/files/open_policies.h"
#include "runtime/files/integer_form.h"
#include "runtime/lines/line_scanner.h"
#include "runtime/files/number_reader.h"
#include "runtime/errors/posix_error.h"
#include "runtime/errors/run_time_error.h"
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
// The bytes one read of a file open for reading asks for, whatever its
// record length: 64 KiB took a 100 MB file at the speed of cat, where
// smaller blocks cost more system calls and larger ones fell out of the
// processor's caches.
constexpr int kReadBlock = 65536;

// Gives `file` its reading buffer, never zero-filled: only the bytes a read
// puts in are used.
void GiveReadBuffer(OpenFile& file) {
  file.buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(kReadBlock));
  file.bytes = file.buffer.get();
  file.capacity = kReadBlock;
}

}  // namespace

struct SequentialFiles::Table : FileTable {};

SequentialFiles::SequentialFiles() : table_(std::make_unique<Table>()) {}

SequentialFiles::~SequentialFiles() {
  for (const std::unique_ptr<OpenFile>& entry : table_->Used()) {
    if (entry && entry->mode != FileMode::kDiscarded) CloseDescriptor(entry->fd);
  }
}

int SequentialFiles::FreeFileNumber() const {
  int number = 1;
  while (table_->Find(number) != nullptr) ++number;
  return number;
}

void SequentialFiles::OpenInput(const Text& name, int number, FileRole role) {
  const FailureLocation where = kOpenInputLocation;
  const std::string path = CheckedName(name, where, role);
  table_->CheckFree(number, kDefaultRecordLength, where);
  std::unique_ptr<OpenFile> file = FileTable::NewFile(number, FileMode::kReading, kDefaultRecordLength, path, role);
  struct stat status {};
  const int fd =
      OpenToRead(path, where, file->naming, status, role.steersRun ? WalkTrust::kSteering : WalkTrust::kLinks);
  // A file open for writing is read by nobody, this run included: what it
  // holds is about to be replaced.
  if (const FailureSubject* open = table_->Rule().WritingTo(status)) {
    CloseDescriptor(fd);
    throw AlreadyOpen(file->naming, *open, where);
  }
  file->endless = !S_ISREG(status.st_mode);  // a regular file has an end
  GiveReadBuffer(*file);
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
  std::unique_ptr<OpenFile> file =
      FileTable::NewFile(number, FileMode::kDiscarded, kDefaultRecordLength, std::string(), none);
  table_->Place(std::move(file));
}

void SequentialFiles::ReplaceGathered() { dictumix::ReplaceGathered(*table_, kReplaceGatheredLocation); }

void SequentialFiles::OpenForWriting(const Text& name, int number, int recordLength, FileRole role,
                                     bool gathered) {
  const FailureLocation where = kOpenOutputLocation;
  const std::string path = CheckedName(name, where, role);
  table_->CheckFree(number, recordLength, where);
  std::unique_ptr<OpenFile> file =
      FileTable::NewFile(number, gathered ? FileMode::kGathered : FileMode::kWriting, recordLength, path, role);
  std::optional<MissingName> missing;
  // Same-file rule, before anything is opened or created: an existing file
  // by its identity (so links to an open file count), a missing one by its
  // place.
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    if (const FailureSubject* open = table_->Rule().Holding(status)) throw AlreadyOpen(file->naming, *open, where);
  } else if (errno == ENOENT) {
    missing.emplace(path);
    if (const FailureSubject* open = table_->Rule().Naming(*missing)) throw AlreadyOpen(file->naming, *open, where);
  }
  // Never cut: the old contents stay until they are written over. A
  // gathered file that is missing is not made here but by its replacement,
  // in the place the walk reached, so a failed run leaves none.
  FilePlace* const place = gathered ? &file->place : nullptr;
  const int fd = OpenToWrite(path, !missing, !gathered, where, file->naming, status, place);
  if (fd < 0 && file->place.Reached()) {
    // Its directory must take a new file, as the creating open would ask.
    if (faccessat(file->place.Directory(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
      RaiseSystemFailure(errno, FileAction::kOpenForWriting, where, &file->naming, path);
    }
    if (!missing) missing.emplace(path);
    status = CreatedFileStatus();
    file->gatheredBytes.reserve(kGatheredReserve);
    file->path = path;
    table_->Insert(std::move(file), -1, path, status, &*missing);
    return;
  }
  if (fd < 0) throw OpenForWritingFailure(ENOENT, file->naming, path, where);
  // The file may have been replaced since it was looked at.
  if (const FailureSubject* open = table_->Rule().Holding(status)) {
    CloseDescriptor(fd);
    throw AlreadyOpen(file->naming, *open, where);
  }
  if (gathered) {
    file->gatheredBytes.reserve(kGatheredReserve);
    file->path = path;
  }
  table_->Insert(std::move(file), fd, path, status, missing ? &*missing : nullptr);
}

bool SequentialFiles::AtEnd(int number) {
  OpenFile& file = table_->Use(number, /*writing=*/false, failure::kBadFileMode, kAtEndLocation);
  return !file.HaveByte(kAtEndLocation);
}

void SequentialFiles::ReadLine(int number, Text& line) {
  OpenFile& file = table_->Use(number, /*writing=*/false, failure::kInputPastEnd, kReadLineLocation);
  file.naming.line = file.linesRead + 1;
  if (!file.HaveByte(kReadLineLocation)) throw NoLineLeft(file.naming, file.linesRead, kReadLineLocation);
  dictumix::ReadLine(file, line, kReadLineLocation);
  ++file.linesRead;
}

bool SequentialFiles::TryReadLine(int number, Text& line) {
  OpenFile& file = table_->Use(number, /*writing=*/false, failure::kInputPastEnd, kReadLineLocation);
  file.naming.line = file.linesRead + 1;
  if (!file.HaveByte(kReadLineLocation)) return false;
  dictumix::ReadLine(file, line, kReadLineLocation);
  ++file.linesRead;
  return true;
}

int SequentialFiles::SkipLines(int number, int count) {
  OpenFile& file = table_->Use(number, /*writing=*/false, failure::kInputPastEnd, kReadLineLocation);
  file.naming.line = 0;  // a failure may come in any of the lines passed over
  const int passed = dictumix::SkipLines(file, count, kReadLineLocation);
  file.linesRead += passed;
  return passed;
}

std::int16_t SequentialFiles::ReadInteger(int number, bool& digit) {
  const FailureLocation where = kReadIntegerLocation;
  OpenFile& file = table_->Use(number, /*writing=*/false, failure::kInputPastEnd, where);
  return ReadNumber(file, file.naming, where, digit);
}

std::optional<std::int16_t> SequentialFiles::TryReadInteger(int number) {
  OpenFile& file = table_->Use(number, /*writing=*/false, failure::kInputPastEnd, kReadIntegerLocation);
  bool digit = false;
  try {
    return ReadNumber(file, file.naming, kReadIntegerLocation, digit);
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

bool SequentialFiles::FreshOnFile(int number, const struct stat& other) const {
  const OpenFile* file = table_->Find(number);
  if (file == nullptr || file->Writing() || file->linesRead != 0 || file->count != 0 || file->endMet) return false;
  struct stat status {};
  return fstat(file->fd, &status) == 0 && status.st_dev == other.st_dev && status.st_ino == other.st_ino;
}

void SequentialFiles::Rewind(int number) {
  OpenFile& file = table_->Use(number, /*writing=*/false, failure::kBadFileMode, kRewindLocation);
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
  OpenFile& file = table_->Use(number, /*writing=*/true, failure::kBadFileMode, kWriteTextLocation);
  table_->Put(file, bytes, kWriteTextLocation);
}

void SequentialFiles::WriteLine(int number, const Text& text) { WriteLine(number, text.Bytes()); }

void SequentialFiles::WriteLine(int number, std::string_view bytes) {
  OpenFile& file = table_->Use(number, /*writing=*/true, failure::kBadFileMode, kWriteLineLocation);
  table_->Put(file, bytes, kWriteLineLocation);
  table_->Put(file, "\r\n", kWriteLineLocation);
}

void SequentialFiles::WriteInteger(int number, std::int16_t value) {
  OpenFile& file = table_->Use(number, /*writing=*/true, failure::kBadFileMode, kWriteIntegerLocation);
  table_->Put(file, IntegerForm(value).Bytes(), kWriteIntegerLocation);
}

void SequentialFiles::Close(int number) { table_->Close(number, kCloseLocation); }

void SequentialFiles::CloseAll() {
  for (int number = 1; number <= table_->HighestUsed(); ++number) table_->Close(number, kCloseAllLocation);
}

}  // namespace dictumix
