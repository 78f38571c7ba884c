#ifndef DICTUMIX_RUNTIME_BASE_ACCOUNT_NAMES_H_
#define DICTUMIX_RUNTIME_BASE_ACCOUNT_NAMES_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace dictumix {

// User and group names read from /etc/passwd and /etc/group, not through
// the name service, so a static program needs no library for them; an
// account known only elsewhere goes by its number. Each look reads the file
// anew: a few milliseconds, for a diagnostic or a set-up.

// Or its number as text.
std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);

// `name` may be a number; none when unknown.
std::optional<gid_t> GroupId(std::string_view name);

// The same, for the account file `path` (for tests).
std::optional<std::string> NameInAccountFile(const char* path, unsigned id);
std::optional<unsigned> IdInAccountFile(const char* path, std::string_view name);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_ACCOUNT_NAMES_H_
