#include "runtime/paths/file_name.h"

#include <array>
#include <string_view>

namespace dictumix {

namespace {

// The characters no file name may hold, by byte: a look-up per byte of a
// name costs less than searching the list for each.
constexpr std::array<bool, 256> kForbiddenInNames = [] {
  std::array<bool, 256> forbidden{};
  for (const char ch : std::string_view("*?\"+,;<=>[]|")) forbidden[static_cast<unsigned char>(ch)] = true;
  return forbidden;
}();
// The bytes the name rule looks at more closely: the forbidden ones, the
// control bytes and the colon. Every other byte passes with one look-up.
constexpr std::array<bool, 256> kExaminedInNames = [] {
  std::array<bool, 256> examined = kForbiddenInNames;
  for (std::size_t byte = 0; byte < 32; ++byte) examined[byte] = true;
  examined[':'] = true;
  return examined;
}();

// Failure 64.
RunTimeError BadName(std::string_view bytes, const std::string& holds, const FileRole& role,
                     FailureLocation where) {
  return RunTimeError::With(failure::kBadFileName, where, [&] {
    Diagnostic diagnostic{.subject = std::string(bytes)};
    diagnostic.what = "the name holds " + holds + ", which no file name may hold";
    if (!role.description.empty()) diagnostic.what += " (" + role.description + ")";
    return diagnostic;
  });
}

}  // namespace

std::string CheckedName(const Text& name, FailureLocation where, const FileRole& role) {
  const std::string_view bytes = name.Bytes();
  if (bytes.empty()) {
    throw RunTimeError::With(failure::kBadFileNameOrNumber, where, [&] {
      if (!role.emptyName.subject.empty()) return role.emptyName;
      Diagnostic diagnostic{.subject = "file name", .what = "the name is empty"};
      if (!role.description.empty()) diagnostic.what += " (" + role.description + ")";
      return diagnostic;
    });
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!kExaminedInNames[byte]) continue;
    if (byte < 32) {
      const char* called = byte == 10 ? " (LF)" : byte == 9 ? " (tab)" : "";
      throw BadName(bytes, "the control byte " + std::to_string(byte) + called, role, where);
    }
    if (kForbiddenInNames[byte]) {
      throw BadName(bytes, std::string("the character ") + static_cast<char>(byte), role, where);
    }
    if (byte == ':') {
      const auto first = static_cast<unsigned char>(bytes[0]);
      const bool driveLetter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
      if (i != 1 || !driveLetter) {
        throw BadName(bytes, "a colon not right after a drive letter at its start", role, where);
      }
    }
  }
  return std::string(bytes);
}

}  // namespace dictumix
