/*
 * Checks the line DiagnosticLine builds from a Diagnostic: subject, optional line number, warning
 * mark, text and system reason, with control bytes and malformed UTF-8 written as escapes.
 */
#include "runtime/errors/diagnostic.h"

#include <gtest/gtest.h>

#include <string>

namespace dictumix {
namespace {

TEST(DiagnosticLineTest, ShowsEveryByteThatCouldDriveATerminalAsAnEscape) {
  struct LineCase {
    const char* name;
    Diagnostic diagnostic;
    bool warning;
    const char* line;
  };
  // Valid UTF-8 such as C3 A9 stays as it is. C2 9B is well formed too, but encodes a control
  // character that can open a terminal sequence, so both bytes are escaped. The std::string with a
  // length of 3 keeps the NUL, at which a plain literal would end.
  static const LineCase kCases[] = {
      {"plain", {"bbs.cfg", 0, "no line 3", ""}, false, "dictumix: bbs.cfg: no line 3\n"},
      {"with a line", {"q.txt", 12, "too wide", ""}, false, "dictumix: q.txt:12: too wide\n"},
      {"system reason", {"q.txt", 0, "the quote file", "No such file or directory"}, false,
       "dictumix: q.txt: No such file or directory (the quote file)\n"},
      {"reason alone", {"memory", 0, "", "Cannot allocate memory"}, false,
       "dictumix: memory: Cannot allocate memory\n"},
      {"warning", {"quote1.num", 0, "holds no digit", ""}, true, "dictumix: quote1.num: warning: holds no digit\n"},
      {"control bytes", {"a\x1B[2Jb\tc\nd\re\x7F", 0, "x", ""}, false,
       "dictumix: a\\x1B[2Jb\\tc\\nd\\re\\x7F: x\n"},
      {"UTF-8 kept", {"caf\xC3\xA9.txt", 0, "x", ""}, false, "dictumix: caf\xC3\xA9.txt: x\n"},
      {"C1 control in UTF-8", {"a\xC2\x9B" "1m", 0, "x", ""}, false, "dictumix: a\\xC2\\x9B1m: x\n"},
      {"lone high bytes", {"\xFE\xE9\xC3", 0, "x", ""}, false, "dictumix: \\xFE\\xE9\\xC3: x\n"},
      {"overlong", {"\xC0\xAF", 0, "x", ""}, false, "dictumix: \\xC0\\xAF: x\n"},
      {"NUL in the text", {"n", 0, std::string("a\0b", 3), ""}, false, "dictumix: n: a\\x00b\n"},
  };
  for (const LineCase& c : kCases) {
    EXPECT_EQ(DiagnosticLine(c.diagnostic, c.warning), c.line) << c.name;
  }
}

}  // namespace
}  // namespace dictumix
