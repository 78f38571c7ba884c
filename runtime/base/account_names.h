#ifndef DICTUMIX_RUNTIME_BASE_ACCOUNT_NAMES_H_
#define DICTUMIX_RUNTIME_BASE_ACCOUNT_NAMES_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace dictumix {

// User and group names for the messages that name a file's owner, read
// from the system's account files (/etc/passwd, /etc/group) and not
// through the name service, so that a program linked statically needs no
// library for them. An account known only to another name service (a
// directory server) goes by its number. Each look reads the file anew: a
// few milliseconds at most, for a diagnostic or a set-up.

// The name of the user `uid`, or its number as text.
std::string UserName(uid_t uid);

// The name of the group `gid`, or its number as text.
std::string GroupName(gid_t gid);

// The group named `name` (or given by its number); none when unknown.
std::optional<gid_t> GroupId(std::string_view name);

// The same, for the account file `path` (for tests).
std::optional<std::string> NameInAccountFile(const char* path, unsigned id);
std::optional<unsigned> IdInAccountFile(const char* path, std::string_view name);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_ACCOUNT_NAMES_H_
