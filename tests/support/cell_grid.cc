/*
 * Keeps a console's screen as one row-by-row array of cells, which the Display calls change and
 * the tests read back.
 */
#include "tests/support/cell_grid.h"

#include <algorithm>

namespace dictumix::testing {

CellGrid::CellGrid(int width, int height)
    : width_(width), height_(height), cells_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

// Limits the size as Terminal's setup does: 300 by 1 becomes 255 by 2, leaving one text row above
// the bottom row.
CellGrid::CellGrid(const ConsoleSetup& setup)
    : CellGrid(std::clamp(setup.Width, 1, 255), std::clamp(setup.Height, 2, 255)) {}

void CellGrid::PutCell(int row, int column, Cell cell) {
  if (row < 1 || row > height_ || column < 1 || column > width_) return;
  // On 80 columns, row 2, column 3 is index 82.
  cells_[static_cast<std::size_t>((row - 1) * width_ + column - 1)] = cell;
}

void CellGrid::ScrollTextArea(std::uint8_t attribute) {
  // Rows 2 to height - 1 move up one; the bottom row stays.
  const auto row = static_cast<std::ptrdiff_t>(width_);
  // On 80 by 25 this is index 1920, where the bottom row starts. Cells 80 to 1919 move to 0, then
  // 1840 to 1919 are blanked.
  const auto textEnd = cells_.begin() + row * (height_ - 1);
  std::move(cells_.begin() + row, textEnd, cells_.begin());
  std::fill(textEnd - row, textEnd, Cell{' ', attribute});
}

void CellGrid::ClearAll(std::uint8_t attribute) { std::fill(cells_.begin(), cells_.end(), Cell{' ', attribute}); }

Cell CellGrid::CellAt(int row, int column) const {
  if (row < 1 || row > height_ || column < 1 || column > width_) return Cell{};
  return cells_[static_cast<std::size_t>((row - 1) * width_ + column - 1)];
}

std::string CellGrid::RowBytes(int row) const {
  std::string bytes;
  if (row < 1 || row > height_) return bytes;
  for (int column = 1; column <= width_; ++column) bytes += static_cast<char>(CellAt(row, column).byte);
  return bytes;
}

}  // namespace dictumix::testing
