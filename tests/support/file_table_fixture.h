#ifndef DICTUMIX_TESTS_SUPPORT_FILE_TABLE_FIXTURE_H_
#define DICTUMIX_TESTS_SUPPORT_FILE_TABLE_FIXTURE_H_

#include <gtest/gtest.h>

#include "runtime/files/sequential_files.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {

// A test of the file layer: a fresh scratch directory, current for the
// test, and an empty open-file table working in it.
class FileTableTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch;  // made before the table, removed after it
  SequentialFiles files;
};

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_FILE_TABLE_FIXTURE_H_
