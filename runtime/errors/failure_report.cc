#include "runtime/errors/failure_report.h"

namespace dictumix {

std::string FailureReport(const RunTimeError& error) {
  std::string report = "\r\n";
  report += FailureMessage(error.Number());
  report += " in ";
  report += "module ";
  report += "DICTUM10";
  report += " at address ";
  AppendAddress(report, error.Where());
  report += "\r\n";
  return report;
}

}  // namespace dictumix
