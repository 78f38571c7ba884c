#ifndef DICTUMIX_TESTS_SUPPORT_CELL_GRID_H_
#define DICTUMIX_TESTS_SUPPORT_CELL_GRID_H_

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/console/console.h"

namespace dictumix::testing {

// A display that keeps the cells the console model shows it, so that a test
// reads the screen as a person would see it.
class CellGrid : public Display {
 public:
  // A grid of `width` by `height`, blank in light grey on black, as a
  // console starts.
  explicit CellGrid(int width = 80, int height = 25);
  // A grid of the size a console of `setup` has (brought into its ranges).
  explicit CellGrid(const ConsoleSetup& setup);

  void PutCell(int row, int column, Cell cell) override;
  void ScrollTextArea(std::uint8_t attribute) override;
  void ClearAll(std::uint8_t attribute) override;
  void Bell() override {}
  void Flush(int, int) override {}

  // The cell at row 1 to height, column 1 to width; a default cell outside.
  Cell CellAt(int row, int column) const;
  // The bytes of one row; empty outside the grid.
  std::string RowBytes(int row) const;
  // Every cell, row by row.
  const std::vector<Cell>& Cells() const { return cells_; }

 private:
  int width_;
  int height_;
  std::vector<Cell> cells_;
};

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_CELL_GRID_H_
