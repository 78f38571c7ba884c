#include "runtime/sequential_files.h"

namespace dictumix {

struct SequentialFiles::Table {};

SequentialFiles::SequentialFiles() : table_(std::make_unique<Table>()) {}
SequentialFiles::~SequentialFiles() = default;
int SequentialFiles::FreeFileNumber() const { return 1; }
void SequentialFiles::OpenInput(const Text&, int, int) {}
void SequentialFiles::OpenOutput(const Text&, int, int) {}
bool SequentialFiles::AtEnd(int) { return true; }
Text SequentialFiles::ReadLine(int) { return Text(); }
std::int16_t SequentialFiles::ReadInteger(int) { return 0; }
void SequentialFiles::Rewind(int) {}
void SequentialFiles::WriteText(int, const Text&) {}
void SequentialFiles::WriteLine(int, const Text&) {}
void SequentialFiles::WriteInteger(int, std::int16_t) {}
void SequentialFiles::Close(int) {}
void SequentialFiles::CloseAll() {}
bool SequentialFiles::IsOpen(int) const { return false; }

}  // namespace dictumix
