#include "quotes/init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "inputs/rotation_counter.h"
#include "quotes/import.h"
#include "quotes/init_examples.h"
#include "quotes/messages.h"
#include "quotes/quote_file_writer.h"
#include "runtime/base/account_names.h"
#include "runtime/base/shell_word.h"
#include "runtime/base/system_calls.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/files/new_file.h"
#include "runtime/paths/file_failures.h"
#include "runtime/paths/file_opening.h"
#include "runtime/paths/full_name.h"
#include "runtime/paths/path_walk.h"

namespace dictumix::quotes {

namespace {

constexpr char kConfigName[] = "dictumix.cfg";
constexpr char kQuoteName[] = "quotes.txt";
constexpr char kFirstCounter[] = " 1 \r\n";
constexpr mode_t kSharedDirectoryMode = 02775;
constexpr FailureLocation kNowhere{};

// A file of the set-up: its name, what it is, and its mode in a shared one.
struct SetUpFile {
  const char* name;
  const char* what;
  mode_t sharedMode;
};

// In the order they are made; the quote file first, as only it can fail
// for its contents.
const SetUpFile kSetUpFiles[] = {
    {kQuoteName, "the quote file", 0644},
    {kConfigName, "the configuration (code page 437, CR LF)", 0644},
    {kCounterFileName, "the counter: the next run shows quotation 1", 0664},
    {"bulletin.ans", "the ANSI file, empty until the first run", 0664},
    {"bulletin.asc", "the plain file, empty until the first run", 0664},
};

// The diagnostic of a failure of the file layer, without the program's name.
std::string Described(const RunTimeError& error) {
  const Diagnostic diagnostic = DiagnosticOf(error);
  std::string text = diagnostic.subject + ": ";
  if (diagnostic.reason.empty()) return text + diagnostic.what;
  text += diagnostic.reason;
  if (!diagnostic.what.empty()) text += " (" + diagnostic.what + ")";
  return text;
}

// `mode` as ls shows it: "drwxrwsr-x".
std::string ModeText(mode_t mode) {
  std::string text = S_ISDIR(mode) ? "d" : "-";
  const char* const kLetters = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit) {
    text += (mode & (0400u >> bit)) != 0 ? kLetters[bit] : '-';
  }
  if ((mode & S_ISUID) != 0) text[3] = text[3] == 'x' ? 's' : 'S';
  if ((mode & S_ISGID) != 0) text[6] = text[6] == 'x' ? 's' : 'S';
  if ((mode & S_ISVTX) != 0) text[9] = text[9] == 'x' ? 't' : 'T';
  return text;
}

// The lines of the file `fd` (its records), read from its start.
int CountLines(int fd) {
  int lines = 0;
  char block[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(fd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return lines;
    for (ssize_t i = 0; i < n; ++i) lines += block[i] == '\n' ? 1 : 0;
    at += n;
  }
}

// A set-up being made, taken back at the end unless it is kept.
class SetUpMaking {
 public:
  SetUpMaking(const InitRequest& request, const Streams& streams, gid_t group)
      : request_(request), streams_(streams), shared_(request.group.has_value()), group_(group) {
    directory_ = request.directory;
    while (directory_.size() > 1 && directory_.back() == '/') directory_.pop_back();
  }
  ~SetUpMaking() {
    if (!kept_) TakeBack();
    if (fd_ >= 0) CloseDescriptor(fd_);
  }
  SetUpMaking(const SetUpMaking&) = delete;
  SetUpMaking& operator=(const SetUpMaking&) = delete;

  // Makes everything: true when done, false with the reason said. What is
  // made is taken back at the end unless Keep is called.
  bool Make() {
    if (!OpenDirectory() || !OwnedFitly() || !NothingThere() || !GiveDirectoryItsMode()) return false;
    for (const SetUpFile& file : kSetUpFiles) {
      if (!MakeFile(file)) return false;
    }
    return true;
  }

  // Writes the summary to the standard output and keeps the set-up; where
  // the summary cannot be written, says why and leaves the set-up to be
  // taken back.
  bool ReportAndKeep() {
    if (!WriteAll(streams_.output, Summary())) {
      return Fail(std::string("cannot write the standard output: ") + std::strerror(errno));
    }
    kept_ = true;
    return true;
  }

  // What was made, and the line for a logon script.
  std::string Summary() const {
    std::string place = AbsoluteName(directory_);
    while (place.size() > 2 && place.ends_with("/.")) place.resize(place.size() - 2);
    std::string text = "made a set-up in " + place;
    text += shared_ ? " for a rotation shared by the group " + *request_.group + ":\n" : ":\n";
    struct stat status {};
    if (fstat(fd_, &status) == 0) text += "  " + Listed(status) + "  " + place + "/\n";
    // The configuration first, then the files it names.
    for (const std::size_t k : {1u, 0u, 2u, 3u, 4u}) {
      const SetUpFile& file = kSetUpFiles[k];
      if (fstatat(fd_, file.name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      std::string name = file.name;
      name.resize(14, ' ');
      text += "  " + Listed(status) + "  " + name + file.what;
      if (std::string_view(file.name) == kQuoteName) {
        text += ": " + std::to_string(quotations_) + (quotations_ == 1 ? " quotation" : " quotations") +
                (request_.from.empty() ? " of the shipped example" : "");
      }
      text += "\n";
    }
    const std::string go = "cd " + ShellWord(place) + " && ";
    text += "For a logon script (from /dev/null, so that a failed run never waits for a key):\n";
    text += "  (" + go + "dictumix " + kConfigName + " </dev/null)\n";
    text += "To check the set-up: (" + go + "dictumix-quotes check " + kConfigName + ")\n";
    return text;
  }

 private:
  // "-rw-rw-r-- root dictumix".
  static std::string Listed(const struct stat& status) {
    return ModeText(status.st_mode) + " " + UserName(status.st_uid) + " " + GroupName(status.st_gid);
  }

  bool Fail(const std::string& text) {
    Messages messages;
    messages.Say("init: " + text);
    messages.Say("init: no set-up made");
    messages.Flush(streams_.error);
    return false;
  }
  bool FailWith(const std::string& name, const char* doing, int error) {
    return Fail(name + ": " + doing + ": " + std::strerror(error));
  }

  // Opens the directory's name as the run opens a file, its links followed
  // under the shared-directory rule: a descriptor, or -1 with errno set
  // (ENOTDIR for anything but a directory). Without blocking, so that a
  // FIFO in its place does not hold init up.
  int OpenAsDirectory(const FailureSubject& subject, struct stat& status) const {
    const int fd = OpenFollowingSafely(directory_, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, OpenAtRetrying,
                                       kNowhere, subject, status);
    if (fd < 0 || S_ISDIR(status.st_mode)) return fd;
    CloseDescriptor(fd);
    errno = ENOTDIR;
    return -1;
  }

  // Opens the directory, made first when missing, walking its name under
  // the shared-directory rule.
  bool OpenDirectory() {
    const FailureSubject subject{.name = directory_, .role = "the set-up's directory"};
    struct stat status {};
    try {
      fd_ = OpenAsDirectory(subject, status);
      if (fd_ < 0 && errno == ENOENT) {
        parent_ = std::make_unique<PathWalk>(directory_);
        if (!parent_->ToLastStep()) {
          if (parent_->Refused()) {
            throw RefusedInSharedDirectory(subject, parent_->Reached(), parent_->RefusedStatus(), kNowhere);
          }
          return FailWith(directory_, "cannot be made", parent_->Error());
        }
        // Made for the run's user alone; the mode it is to have comes once
        // it is known to be the one made here.
        if (mkdirat(parent_->Directory(), parent_->Step().c_str(), 0700) != 0) {
          const int error = errno;
          // The name is a link whose target is missing: no directory is
          // made through it.
          char target[4096];
          const ssize_t length = readlinkat(parent_->Directory(), parent_->Step().c_str(), target, sizeof target);
          if (error == EEXIST && length > 0 && static_cast<std::size_t>(length) < sizeof target) {
            return Fail(directory_ + ": cannot be made: it is a symbolic link to " +
                        std::string(target, static_cast<std::size_t>(length)) +
                        ", which does not exist; make that directory first, or give another DIR");
          }
          return FailWith(directory_, "cannot be made", error);
        }
        created_ = true;
        fd_ = OpenAsDirectory(subject, status);
        if (fd_ >= 0 && status.st_uid != geteuid()) {
          created_ = false;
          return Fail(directory_ + ": another directory took the place of the one made, while it was made");
        }
      }
    } catch (const RunTimeError& error) {
      return Fail(Described(error));
    }
    if (fd_ < 0) return FailWith(directory_, "cannot be opened as a directory", errno);
    return true;
  }

  // True when the directory is the user's own or root's. The owner of a
  // directory may rename and replace every file in it, and the run follows
  // the links its owner plants there: a set-up in another user's directory
  // would be that user's to redirect.
  bool OwnedFitly() {
    struct stat status {};
    if (fstat(fd_, &status) != 0) return FailWith(directory_, "cannot be looked at", errno);
    if (status.st_uid == geteuid() || status.st_uid == 0) return true;
    const std::string self = UserName(geteuid());
    return Fail(directory_ + ": the directory is " + UserName(status.st_uid) + "'s, not " + self +
                "'s: its owner could replace every file of the set-up, and the links it plants there are followed "
                "by every run; make the set-up in a directory of your own (chown " + ShellWord(self) + " " +
                ShellWord(directory_) + ") or root's");
  }

  // True when none of the set-up's files is in the directory yet.
  bool NothingThere() {
    std::string there;
    for (const SetUpFile& file : kSetUpFiles) {
      struct stat status {};
      if (fstatat(fd_, file.name, &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
        there += there.empty() ? "" : ", ";
        there += file.name;
      }
    }
    if (there.empty()) return true;
    return Fail(directory_ + " already holds " + there +
                ": init makes a set-up only where there is none, and changes nothing here");
  }

  // A shared set-up's directory: 2775 of the group; a new per-user one:
  // the mode the umask gives.
  bool GiveDirectoryItsMode() {
    struct stat status {};
    if (fstat(fd_, &status) != 0) return FailWith(directory_, "cannot be looked at", errno);
    if (!shared_) {
      if (created_ && fchmod(fd_, 0777 & ~Umask()) != 0) return FailWith(directory_, "cannot be given its mode", errno);
      return true;
    }
    before_ = status;
    changed_ = true;
    if (status.st_gid != group_ && fchown(fd_, static_cast<uid_t>(-1), group_) != 0) {
      return Fail(directory_ + ": cannot be given to the group " + *request_.group + ": " + std::strerror(errno) +
                  " (its owner may, as a member of the group, or root)");
    }
    if ((status.st_mode & 07777) != kSharedDirectoryMode && fchmod(fd_, kSharedDirectoryMode) != 0) {
      return FailWith(directory_, "cannot be given the mode 2775", errno);
    }
    // A set-group-ID bit its owner may not set is dropped without a word.
    if (fstat(fd_, &status) != 0 || (status.st_mode & 07777) != kSharedDirectoryMode || status.st_gid != group_) {
      return Fail(directory_ + ": did not take the mode 2775 of the group " + *request_.group);
    }
    return true;
  }

  static mode_t Umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
  }

  // Creates `file` new in the directory, its contents written, then its
  // group and mode given on its descriptor. Where the file system offers
  // unnamed files it is named only once it is whole, so that init stopped
  // in the middle (Ctrl-C in a long import) leaves no part of it behind.
  bool MakeFile(const SetUpFile& file) {
    const std::string name = directory_ + "/" + file.name;
    int fd = openat(fd_, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
      fd = openat(fd_, file.name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
      if (fd < 0) return FailWith(name, "cannot be made", errno);
      made_.push_back(file.name);
    }
    bool done = Fill(file, fd);
    const mode_t mode = shared_ ? file.sharedMode : 0666 & ~Umask();
    if (done && shared_ && fchown(fd, static_cast<uid_t>(-1), group_) != 0) {
      done = FailWith(name, "cannot be given to the group", errno);
    }
    if (done && fchmod(fd, mode) != 0) done = FailWith(name, "cannot be given its mode", errno);
    if (done && unnamed) done = Name(fd, file.name);
    const int closed = CloseDescriptor(fd);
    if (done && closed != 0) done = FailWith(name, "cannot be written", closed);
    return done;
  }

  // Gives the unnamed file `fd` the name `fileName` in the directory, never
  // over a file that took that name meanwhile.
  bool Name(int fd, const char* fileName) {
    if (const int error = LinkUnnamedFile(fd, fd_, fileName); error != 0) {
      return FailWith(directory_ + "/" + fileName, "cannot be made", error);
    }
    made_.push_back(fileName);
    return true;
  }

  // Writes what `file` holds to `fd`.
  bool Fill(const SetUpFile& file, int fd) {
    const std::string name = directory_ + "/" + file.name;
    const std::string_view nameView = file.name;
    std::string_view bytes;
    if (nameView == kQuoteName) {
      if (!request_.from.empty()) {
        // Through import itself, on the new file's descriptor.
        ImportRequest import;
        import.inputs = request_.from;
        import.shownOutput = name;
        if (RunImport(import, Streams{streams_.input, fd, streams_.error}) != kExitOk) {
          return Fail(name + ": no quotation imported");
        }
        quotations_ = CountLines(fd);
        return true;
      }
      bytes = ExampleQuoteFile();
      quotations_ = 0;
      for (const char c : bytes) quotations_ += c == '\n' ? 1 : 0;
    } else if (nameView == kConfigName) {
      bytes = ExampleConfiguration();
    } else if (nameView == kCounterFileName) {
      bytes = kFirstCounter;
    }
    if (!WriteAll(fd, bytes)) return FailWith(name, "cannot be written", errno);
    return true;
  }

  // Removes what was made, the directory too when it was made here (and
  // nobody else has put anything in it meanwhile).
  void TakeBack() {
    if (fd_ >= 0) {
      for (const char* name : made_) unlinkat(fd_, name, 0);
    }
    if (created_ && parent_) {
      unlinkat(parent_->Directory(), parent_->Step().c_str(), AT_REMOVEDIR);
    } else if (changed_ && fd_ >= 0) {
      // An existing directory gets its group and mode back.
      if (fchown(fd_, static_cast<uid_t>(-1), before_.st_gid) != 0 || fchmod(fd_, before_.st_mode & 07777) != 0) {
        // Nothing more to take back: the messages said what failed.
      }
    }
  }

  const InitRequest& request_;
  const Streams& streams_;
  const bool shared_;
  const gid_t group_;
  std::string directory_;            // DIR without a final separator
  int fd_ = -1;                      // the directory, once open
  std::unique_ptr<PathWalk> parent_;  // the walk to the directory made here, holding its parent
  bool created_ = false;              // the directory was made here
  bool changed_ = false;              // the directory's group or mode may have been changed
  struct stat before_ {};             // the directory's status before
  std::vector<const char*> made_;     // the files made so far
  int quotations_ = 0;
  bool kept_ = false;
};

}  // namespace

int RunInit(const InitRequest& request, const Streams& streams) {
  gid_t group = static_cast<gid_t>(-1);
  if (request.group) {
    const std::optional<gid_t> found = GroupId(*request.group);
    if (!found) {
      Messages messages;
      messages.Say("init: no group " + *request.group + " in /etc/group (a group number is taken too)");
      messages.Say("init: no set-up made");
      messages.Flush(streams.error);
      return kExitFailed;
    }
    group = *found;
  }
  SetUpMaking making(request, streams, group);
  return making.Make() && making.ReportAndKeep() ? kExitOk : kExitFailed;
}

}  // namespace dictumix::quotes
