// The numbers of the open files, their modes and what the table does at a
// close.
#include "runtime/files/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

constexpr FailureLocation kWhere{0x0A, 0x0020};

// Puts a file of `mode` under `number` into `table`, holding `path`
// (opened for reading and writing, made when missing).
OpenFile& Open(FileTable& table, int number, FileMode mode, const std::string& path, int recordLength = 512) {
  FileRole role{.description = "the file " + path};
  std::unique_ptr<OpenFile> file = FileTable::NewFile(number, mode, recordLength, path, role);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  struct stat status {};
  fstat(fd, &status);
  OpenFile& placed = *file;
  table.Insert(std::move(file), fd, path, status);
  return placed;
}

TEST(FileTableTest, NumbersAreCheckedAndEachModeIsUsedOnlyItsOwnWay) {
  ScratchDirectory directory;
  FileTable table;
  static const struct {
    int number;
    int recordLength;
    int failure;
  } kChecks[] = {{0, 512, 52}, {256, 512, 52}, {1, 0, 5}, {1, 32768, 5}, {1, 512, 0}, {255, 32767, 0}};
  for (const auto& c : kChecks) {
    EXPECT_EQ(FailureOf([&] { table.CheckFree(c.number, c.recordLength, kWhere); }), c.failure)
        << c.number << ", " << c.recordLength;
  }
  Open(table, 2, FileMode::kReading, "read.txt");
  Open(table, 3, FileMode::kGathered, "gathered.txt");
  EXPECT_EQ(FailureOf([&] { table.CheckFree(2, 512, kWhere); }), 55);
  EXPECT_EQ(FailureOf([&] { table.Use(1, false, 54, kWhere); }), 52);
  EXPECT_EQ(FailureOf([&] { table.Use(2, true, 54, kWhere); }), 54);
  EXPECT_EQ(FailureOf([&] { table.Use(3, false, 62, kWhere); }), 62) << "a gathered file is written, never read";
  EXPECT_EQ(table.HighestUsed(), 3);
  table.Close(2, kWhere);
  EXPECT_EQ(table.Find(2), nullptr);
  EXPECT_EQ(FailureOf([&] { table.CheckFree(2, 512, kWhere); }), 0);
}

TEST(FileTableTest, GatheredFilesComeLargestFirstAndInNumberOrderAmongEquals) {
  ScratchDirectory directory;
  FileTable table;
  Open(table, 1, FileMode::kGathered, "small").gatheredBytes = "ab";
  Open(table, 2, FileMode::kGathered, "large").gatheredBytes = "abcdef";
  Open(table, 3, FileMode::kGathered, "also small").gatheredBytes = "cd";
  Open(table, 4, FileMode::kWriting, "written");
  std::vector<int> order;
  for (const OpenFile* file : table.GatheredFiles()) order.push_back(file->number);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
  table.Find(2)->replaced = true;
  order.clear();
  for (const OpenFile* file : table.GatheredFiles()) order.push_back(file->number);
  EXPECT_EQ(order, (std::vector<int>{1, 3})) << "a file replaced already is not replaced again";
}

// A written file holds its old contents until its close, which writes over
// them from the first byte and cuts the old tail off; a gathered file
// closed before its replacement keeps them.
TEST(FileTableTest, ACloseWritesOverTheOldContentsAndCutsTheirTail) {
  ScratchDirectory directory;
  WriteFile("counter", " 32766 \r\n");
  WriteFile("display", "old display");
  FileTable table;
  OpenFile& counter = Open(table, 1, FileMode::kWriting, "counter");
  OpenFile& display = Open(table, 2, FileMode::kGathered, "display");
  table.Put(counter, " 2 \r\n", kWhere);
  table.Put(display, "new display", kWhere);
  EXPECT_EQ(ReadFile("counter"), " 32766 \r\n");
  table.Close(1, kWhere);
  table.Close(2, kWhere);
  EXPECT_EQ(ReadFile("counter"), " 2 \r\n");
  EXPECT_EQ(ReadFile("display"), "old display");
}

}  // namespace
}  // namespace dictumix::testing
