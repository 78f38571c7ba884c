#include "runtime/files/gathered_replacement.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "runtime/base/signal_hold.h"
#include "runtime/base/system_calls.h"
#include "runtime/files/pending_replacement.h"
#include "runtime/files/streamed_replacement.h"
#include "runtime/files/lock_holders.h"
#include "runtime/files/lock_wait.h"
#include "runtime/paths/file_failures.h"

namespace dictumix {

namespace {

// The lock under which runs replacing the same files take turns: an
// exclusive flock on the directory of the largest file. None where the
// directory cannot be opened or offers no locks: a run alone still works.
class TurnLock {
 public:
  // Waits at most kReplacementLockWait, then raises failure 70 at `where`.
  TurnLock(const OpenFile& file, FailureLocation where) {
    fd_ = OpenAtRetrying(file.place.Directory(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    // A run makes three flock calls at most, however many runs go at once:
    // where the counter's lock took a try and a wait, the turn is waited
    // for at once, in one call; otherwise it is tried first, which costs no
    // timer when it is free.
    const LockTry attempt = LockCallsMade() <= 1 ? LockTry::kTryFirst : LockTry::kWaitAtOnce;
    const LockWait wait = WaitForExclusiveLock(fd_, kReplacementLockWait, attempt);
    if (wait == LockWait::kLocked) return;
    struct stat status {};
    const bool known = fstat(fd_, &status) == 0;
    CloseDescriptor(fd_);
    fd_ = -1;
    if (wait == LockWait::kTimedOut) throw HeldByAnother(file, known ? &status : nullptr, where);
  }
  ~TurnLock() {
    if (fd_ >= 0) CloseDescriptor(fd_);  // closing drops the lock
  }
  TurnLock(const TurnLock&) = delete;
  TurnLock& operator=(const TurnLock&) = delete;

 private:
  static RunTimeError HeldByAnother(const OpenFile& file, const struct stat* directory, FailureLocation where) {
    static_assert(kReplacementLockWait.count() % 1000 == 0, "the diagnostic says whole seconds");
    return RunTimeError::With(failure::kPermissionDenied, where, [&] {
      std::string what = "the directory of the display files stayed locked for " +
                         std::to_string(kReplacementLockWait.count() / 1000) +
                         " seconds, the longest a run waits to replace them, by ";
      const std::vector<std::string> holders = directory ? LockHolders(*directory) : std::vector<std::string>{};
      if (holders.empty()) what += "another process";
      for (std::size_t i = 0; i < holders.size(); ++i) what += (i == 0 ? "" : ", ") + holders[i];
      what += "; a run holds it only while it replaces its display files";
      return Diagnostic{.subject = file.naming.name, .what = std::move(what)};
    });
  }

  int fd_ = -1;
};

// What a display file held before this run changed it: when a later step
// fails, it goes back in the file's place, so that no failed run leaves one
// file new and the other old. Looked at under the turn, so no other run
// changes the file meanwhile.
class OldContents {
 public:
  // Keeps the old contents of `file` (from its descriptor while still
  // linked, else the file now at its place); read at once when `readNow`,
  // as a file written in place gets the new bytes on that descriptor.
  OldContents(const OpenFile& file, bool readNow) {
    struct stat status {};
    // A file missing at the opening is made by the replacement: taken back,
    // it is removed again.
    missing_ = file.fd < 0;
    if (missing_ || fstat(file.fd, &status) != 0) return;
    source_ = file.fd;
    if (status.st_nlink == 0) {
      // Replaced by another run since this one opened it: the file in its
      // place now, never through a link.
      source_ = OpenAtRetrying(file.place.Directory(), file.place.Name().c_str(),
                               O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
      owned_ = source_ >= 0;
      if (source_ >= 0 && (fstat(source_, &status) != 0 || !S_ISREG(status.st_mode))) Drop();
    }
    if (readNow && source_ >= 0 && !ReadAll()) Drop();
  }
  ~OldContents() { Drop(); }
  OldContents(const OldContents&) = delete;
  OldContents& operator=(const OldContents&) = delete;

  // Puts the old contents back in the place of `file` (a new file renamed
  // over it, or written in place where it cannot be replaced whole).
  void PutBack(const OpenFile& file) {
    if (missing_) {
      unlinkat(file.place.Directory(), file.place.Name().c_str(), 0);
      return;
    }
    if (!read_ && (source_ < 0 || !ReadAll())) return;
    StreamedReplacement replacement;
    const Replacement begun = replacement.Begin(file.path);
    if (begun.refused || begun.error != 0 || replacement.Add(bytes_) != 0) return;
    replacement.Finish();
  }

 private:
  bool ReadAll() {
    struct stat status {};
    if (fstat(source_, &status) != 0) return false;
    bytes_.resize(static_cast<std::size_t>(status.st_size));
    std::size_t got = 0;
    while (got < bytes_.size()) {
      const ssize_t n = pread(source_, bytes_.data() + got, bytes_.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes_.resize(got);
    read_ = true;
    return true;
  }
  void Drop() {
    if (owned_) CloseDescriptor(source_);
    source_ = -1;
    owned_ = false;
  }

  bool missing_ = false;  // there was no file
  int source_ = -1;     // where the old contents are read from; -1 for none
  bool owned_ = false;  // source_ was opened here
  bool read_ = false;   // bytes_ holds them
  std::string bytes_;
};

}  // namespace

void ReplaceGathered(FileTable& table, FailureLocation where) {
  const std::vector<OpenFile*> gathered = table.GatheredFiles();
  if (gathered.empty()) return;
  std::size_t regular = 0;
  bool inPlace = false;  // a file with other links, which is written over where it is
  for (const OpenFile* file : gathered) {
    if (file->kind != FileKind::kRegular) continue;
    ++regular;
    inPlace = inPlace || file->linkedElsewhere;
  }
  // The turn is taken before the first write where a file is written in
  // place, which readers see at once; otherwise only for the renames.
  std::unique_ptr<TurnLock> turn;
  if (regular >= 2 && inPlace) turn = std::make_unique<TurnLock>(*gathered.front(), where);
  // From the moment the turn is taken, every regular file but the last
  // renamed keeps its old contents, and so does every file written in
  // place, whose own cut may fail after its bytes went in.
  std::vector<std::unique_ptr<OldContents>> old(gathered.size());
  const auto keepOld = [&] {
    std::size_t left = regular;
    for (std::size_t i = 0; i < gathered.size(); ++i) {
      const OpenFile& file = *gathered[i];
      if (file.kind != FileKind::kRegular) continue;
      if (left-- > 1 || file.linkedElsewhere) old[i] = std::make_unique<OldContents>(file, file.linkedElsewhere);
    }
  };
  if (turn) keepOld();
  // From the first new file made to the last rename, no signal that ends
  // the run from outside may leave a new file behind or one display file
  // changed without the other.
  const SignalHold hold = SignalHold::Ending();
  const std::size_t count = gathered.size();
  const auto pending = std::make_unique<PendingReplacement[]>(count);
  const auto fail = [&](OpenFile& file, int error, FileAction action, bool refused) {
    for (std::size_t i = 0; i < count; ++i) pending[i].Abandon();
    const FailureSubject subject = std::move(file.naming);
    table.GiveUp(file);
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
    if (prepared.refused || prepared.error != 0) fail(file, prepared.error, FileAction::kWriteFile, prepared.refused);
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
  // file new beside the smaller one old. Runs replacing the same files
  // take their turns here, so the renames of two runs never interleave.
  if (regular >= 2 && !turn) {
    turn = std::make_unique<TurnLock>(*gathered.front(), where);
    keepOld();
  }
  for (std::size_t i = 0; i < count; ++i) {
    OpenFile& file = *gathered[i];
    if (file.kind != FileKind::kRegular) continue;
    const int error = pending[i].Commit();
    if (error == 0) continue;
    // The files renamed before this one go back to what they held, and so
    // does this one where its bytes went in place.
    for (std::size_t j = 0; j < i || (j == i && file.linkedElsewhere); ++j) {
      if (old[j]) old[j]->PutBack(*gathered[j]);
    }
    fail(file, error, FileAction::kWriteFile, false);
  }
  for (OpenFile* file : gathered) {
    file->replaced = true;
    file->gatheredBytes = std::string();
  }
}

}  // namespace dictumix
