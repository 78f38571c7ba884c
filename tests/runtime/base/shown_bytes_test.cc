/*
 * Checks which bytes are shown as they are and which become backslash escapes, with valid UTF-8
 * kept and broken sequences escaped byte by byte.
 */
#include "runtime/base/shown_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace dictumix {
namespace {

TEST(ShownBytesTest, ShowsWhatATerminalPrintsAndEscapesWhatCouldDriveIt) {
  struct ShownCase {
    const char* name;
    // A std::string because one case begins with a zero byte, where a C string would end; that
    // case gives its length, 4.
    std::string bytes;
    const char* shown;
  };
  const ShownCase cases[] = {
      {"printable ASCII from blank to tilde", " az~", " az~"},
      {"the named control bytes", "\n\r\t", "\\n\\r\\t"},
      {"other control bytes and DEL", std::string("\0\x1B\x1F\x7F", 4), "\\x00\\x1B\\x1F\\x7F"},
      {"UTF-8 of every length", "\xC2\xA0\xC3\xA9\xE2\x95\x90\xF0\x9F\x98\x80", "\xC2\xA0\xC3\xA9\xE2\x95\x90\xF0\x9F\x98\x80"},
      {"the C1 controls below U+00A0", "\xC2\x80\xC2\x9B\xC2\x9F", "\\xC2\\x80\\xC2\\x9B\\xC2\\x9F"},
      {"a sequence cut short at the end", "a\xE2\x95", "a\\xE2\\x95"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"code page 437 bytes", "\xBA\xFE", "\\xBA\\xFE"},
  };
  for (const ShownCase& c : cases) {
    // Text already in the string must survive, since the function appends to it.
    std::string out = "kept:";
    AppendShown(out, c.bytes);
    EXPECT_EQ(out, std::string("kept:") + c.shown) << c.name;
  }
}

}  // namespace
}  // namespace dictumix
