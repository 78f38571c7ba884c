#include "runtime/terminal.h"

namespace dictumix {

namespace {
class NullSink : public ByteSink {
 public:
  void Write(std::string_view) override {}
};
}  // namespace

struct Terminal::Impl {
  NullSink sink;
};

Terminal::Terminal(int, int) : impl_(std::make_unique<Impl>()) {}
Terminal::~Terminal() = default;
ConsoleSetup Terminal::Setup() const { return ConsoleSetup{}; }
Display* Terminal::ScreenDisplay() { return nullptr; }
ByteSink& Terminal::RedirectedOutput() { return impl_->sink; }
void Terminal::WriteReport(std::string_view) {}
void Terminal::WaitForKey() {}
void Terminal::Restore() {}

}  // namespace dictumix
