#include "runtime/lines/stop_byte_search.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dictumix {
namespace {

// The stops, found one byte at a time.
std::size_t FirstStop(const std::string& bytes, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0 || byte == 10 || byte == 13 || byte == 26) return i;
  }
  return end;
}

// Bytes that are not stops but that a vector form could take for one: the
// other small bytes, and bytes whose low half is that of a stop.
const std::string kLookAlikes = std::string("\x01\x09\x0b\x0c\x0e\x19\x1b\x1f\x20\x2a\x2d\x30\x3a\x7f\x80\x8a\x8d\x9a\xfa\xff");

// Each case searches at the instruction set under test, as every line
// reader then does.
class StopByteSearchTest : public ::testing::TestWithParam<InstructionSet> {
 protected:
  void SetUp() override { UseInstructionSet(GetParam()); }
  void TearDown() override { UseInstructionSet(AvailableInstructionSets().back()); }

  // The offset of the first stop in bytes[begin, end).
  static std::size_t Search(const std::string& bytes, std::size_t begin, std::size_t end) {
    const char* const base = bytes.data();
    return static_cast<std::size_t>(FindStopByte(base + begin, base + end) - base);
  }
};

struct StopCase {
  const char* name;
  unsigned char stop;
};

TEST_P(StopByteSearchTest, FindsEachStopAtEveryOffsetOfAWindow) {
  const StopCase cases[] = {{"nul", 0}, {"line feed", 10}, {"carriage return", 13}, {"end mark", 26}};
  for (const StopCase& c : cases) {
    for (std::size_t length : {std::size_t{64}, std::size_t{128}, std::size_t{300}}) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string bytes(length, 'x');
        bytes[at] = static_cast<char>(c.stop);
        if (at + 1 < length) bytes[at + 1] = static_cast<char>(c.stop);  // a later stop does not win
        EXPECT_EQ(Search(bytes, 0, length), at) << c.name << " at " << at << " of " << length;
      }
    }
  }
}

TEST_P(StopByteSearchTest, TakesNoLookAlikeForAStop) {
  for (std::size_t length : {std::size_t{1}, std::size_t{15}, std::size_t{31}, std::size_t{64},
                             std::size_t{200}, std::size_t{1000}}) {
    std::string bytes;
    while (bytes.size() < length) bytes += kLookAlikes;
    bytes.resize(length);
    EXPECT_EQ(Search(bytes, 0, length), length) << length << " bytes";
    bytes += '\r';
    EXPECT_EQ(Search(bytes, 0, bytes.size()), length) << length << " bytes and a CR";
  }
}

TEST_P(StopByteSearchTest, AnswersForEmptyAllStopsAndNoStops) {
  const std::string empty;
  EXPECT_EQ(Search(empty, 0, 0), 0U);
  const std::string stops(1000, '\x1a');
  for (std::size_t begin = 0; begin < 70; ++begin) EXPECT_EQ(Search(stops, begin, stops.size()), begin);
  const std::string text(100000, 'q');
  for (std::size_t begin = 0; begin < 70; ++begin) {
    for (std::size_t cut = 0; cut < 70; ++cut) {
      EXPECT_EQ(Search(text, begin, text.size() - cut), text.size() - cut);
    }
  }
}

// Every slice of a mixed buffer: stops, look-alikes and text, at starts and
// ends at every alignment.
TEST_P(StopByteSearchTest, FindsTheSameStopInEverySlice) {
  std::string bytes;
  std::uint32_t state = 12345;
  for (int i = 0; i < 700; ++i) {
    state = state * 1103515245U + 12345U;
    const std::uint32_t pick = (state >> 16) % 200;
    if (pick < 4) {
      const char stops[] = {'\r', '\n', '\0', '\x1a'};
      bytes += stops[pick];
    } else if (pick < 20) {
      bytes += kLookAlikes[pick % kLookAlikes.size()];
    } else {
      bytes += static_cast<char>('a' + pick % 26);
    }
  }
  for (std::size_t begin = 0; begin < bytes.size(); ++begin) {
    for (std::size_t end = begin; end <= bytes.size(); ++end) {
      ASSERT_EQ(Search(bytes, begin, end), FirstStop(bytes, begin, end)) << "[" << begin << ", " << end << ")";
    }
  }
}

// A page of bytes between two pages that may not be read: a search that
// reads a byte outside the bytes given to it faults.
class GuardedPage {
 public:
  GuardedPage() : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* area = mmap(nullptr, 3 * size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return;
    area_ = static_cast<char*>(area);
    if (mprotect(area_ + size_, size_, PROT_READ | PROT_WRITE) != 0) area_ = nullptr;
  }
  ~GuardedPage() {
    if (area_ != nullptr) munmap(area_, 3 * size_);
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  bool Ready() const { return area_ != nullptr; }
  char* Begin() const { return area_ + size_; }
  std::size_t Size() const { return size_; }

 private:
  std::size_t size_;
  char* area_ = nullptr;
};

TEST_P(StopByteSearchTest, ReadsNoByteBeyondEitherEnd) {
  GuardedPage page;
  ASSERT_TRUE(page.Ready());
  char* const first = page.Begin();
  char* const last = first + page.Size();
  std::fill(first, last, 'w');
  for (std::size_t length = 0; length <= 300; ++length) {
    // At the start and at the end of the page, with no stop and with one as
    // the last byte.
    EXPECT_EQ(FindStopByte(first, first + length), first + length) << length;
    EXPECT_EQ(FindStopByte(last - length, last), last) << length;
    if (length > 0) {
      last[-1] = '\r';
      EXPECT_EQ(FindStopByte(last - length, last), last - 1) << length;
      last[-1] = 'w';
    }
  }
}

// A file read in blocks: each block is searched from each stop to the end of
// the block, as a line reader does, and the stops found across all blocks
// are those of the whole file.
std::vector<std::size_t> StopsByBlocks(const std::string& file, std::size_t block) {
  std::vector<std::size_t> stops;
  for (std::size_t start = 0; start < file.size(); start += block) {
    const std::string piece = file.substr(start, block);  // a buffer of its own, as a fresh fill is
    const char* from = piece.data();
    const char* const end = piece.data() + piece.size();
    for (;;) {
      const char* stop = FindStopByte(from, end);
      if (stop == end) break;
      stops.push_back(start + static_cast<std::size_t>(stop - piece.data()));
      from = stop + 1;
    }
  }
  return stops;
}

std::vector<std::size_t> StopsOf(const std::string& file) {
  std::vector<std::size_t> stops;
  for (std::size_t i = FirstStop(file, 0, file.size()); i < file.size(); i = FirstStop(file, i + 1, file.size())) {
    stops.push_back(i);
  }
  return stops;
}

struct LinesCase {
  const char* name;
  std::vector<std::size_t> lengths;  // the line lengths, each line ending in CR LF
};

TEST_P(StopByteSearchTest, FindsLinesAcrossBlockEdges) {
  constexpr std::size_t kBlock = 65536;
  const LinesCase cases[] = {
      {"short lines", std::vector<std::size_t>(3000, 77)},
      {"a CR LF split by the edge", {kBlock - 1, 10, 5}},
      {"a CR LF ending the block", {kBlock - 2, 10}},
      {"longest lines across edges", {32766, 32766, 32766, 32766, 32766, 100}},
      {"longest lines one byte off", {32765, 32767, 32766, 32766, 1, 32766}},
      {"empty lines at an edge", {kBlock - 2, 0, 0, 0, 3}},
  };
  for (const LinesCase& c : cases) {
    std::string file;
    std::size_t number = 0;
    for (std::size_t length : c.lengths) {
      std::string line(length, static_cast<char>('a' + number++ % 26));
      if (length > 3) line[length / 2] = '\x09';
      file += line;
      file += "\r\n";
    }
    const std::vector<std::size_t> expected = StopsOf(file);
    ASSERT_EQ(expected.size(), 2 * c.lengths.size()) << c.name;
    EXPECT_EQ(StopsByBlocks(file, kBlock), expected) << c.name;
    // Blocks of other sizes put the edges at every alignment.
    for (std::size_t block : {std::size_t{512}, std::size_t{4093}, std::size_t{65535}, std::size_t{65537}}) {
      EXPECT_EQ(StopsByBlocks(file, block), expected) << c.name << ", blocks of " << block;
    }
  }
}

TEST(StopByteSearchChoiceTest, RunsOnTheWidestSetTheMachineHas) {
  const auto sets = AvailableInstructionSets();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets.front(), InstructionSet::kScalar);
  EXPECT_EQ(ChosenInstructionSet(), sets.back());
#if defined(__x86_64__)
  EXPECT_EQ(sets[1], InstructionSet::kSse2);
  EXPECT_EQ(sets.back() == InstructionSet::kAvx2, __builtin_cpu_supports("avx2") != 0);
#endif
  const std::string bytes = std::string(1000, 'z') + "\n";
  EXPECT_EQ(FindStopByte(bytes.data(), bytes.data() + bytes.size()), bytes.data() + 1000);
}

INSTANTIATE_TEST_SUITE_P(EachInstructionSet, StopByteSearchTest,
                         ::testing::ValuesIn(AvailableInstructionSets().begin(), AvailableInstructionSets().end()),
                         [](const ::testing::TestParamInfo<InstructionSet>& param) {
                           return std::string(NameOf(param.param));
                         });

}
}
