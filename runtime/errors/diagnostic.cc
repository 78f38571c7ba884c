#include "runtime/errors/diagnostic.h"

#include "runtime/base/shown_bytes.h"

namespace dictumix {

std::string DiagnosticLine(const Diagnostic& diagnostic, bool warning) {
  std::string line = "dictumix: ";
  AppendShown(line, diagnostic.subject);
  if (diagnostic.line > 0) {
    line += ':';
    line += std::to_string(diagnostic.line);
  }
  line += ": ";
  if (warning) line += "warning: ";
  if (diagnostic.reason.empty()) {
    AppendShown(line, diagnostic.what);
  } else {
    AppendShown(line, diagnostic.reason);
    if (!diagnostic.what.empty()) {
      line += " (";
      AppendShown(line, diagnostic.what);
      line += ')';
    }
  }
  line += '\n';
  return line;
}

}  // namespace dictumix
