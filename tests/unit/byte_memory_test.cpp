#include "runtime/byte_memory.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nvim_here::byte_memory {
namespace {

TEST(ByteMemory, CopyTakesExactlyTheBytesAskedFor) {
  for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 31u}) {
    const std::string from = std::string("0123456789abcdefghijklmnopqrstuvwxyz").substr(0, size);
    std::string to(size + 2, '.');
    copy(to.data() + 1, from.data(), size);
    EXPECT_EQ(to, "." + from + ".") << size;
  }
}

TEST(ByteMemory, MoveIsRightWhicheverWayTheRangesOverlap) {
  struct Case {
    std::size_t to, from, size;
    const char* expected;
  };
  const Case cases[] = {
      {2, 0, 6,
       "ab"
       "abcdef"
       "ij"},  // forward over itself: must copy from the end
      {0, 2, 6,
       "cdefgh"
       "ghij"},  // backward over itself: must copy from the start
      {1, 0, 9,
       "a"
       "abcdefghi"},
      {0, 1, 9,
       "bcdefghij"
       "j"},
      {3, 3, 4, "abcdefghij"},  // onto itself
      {0, 5, 5,
       "fghij"
       "fghij"},                // side by side, no overlap
      {4, 2, 0, "abcdefghij"},  // nothing to move
  };
  for (const Case& c : cases) {
    std::string bytes = "abcdefghij";
    move(bytes.data() + c.to, bytes.data() + c.from, c.size);
    EXPECT_EQ(bytes, c.expected) << "to " << c.to << " from " << c.from << " size " << c.size;
  }
}

TEST(ByteMemory, FillSetsOnlyTheRange) {
  std::string bytes = "abcdefgh";
  fill(bytes.data() + 2, 0xff, 4);
  EXPECT_EQ(bytes, "ab\xff\xff\xff\xffgh");
  fill(bytes.data(), 'x', 0);
  EXPECT_EQ(bytes, "ab\xff\xff\xff\xffgh");
}

TEST(ByteMemory, CompareOrdersByTheFirstDifferenceAsUnsignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t size;
    int sign;
  };
  const Case cases[] = {
      {"abc", "abc", 3, 0},
      {"abc", "abd", 3, -1},
      {"abd", "abc", 3, 1},
      {"abX", "abY", 2, 0},
      {"", "", 0, 0},
      {"Ab", "aA", 2, -1},
      {"\x80", "\x7f", 1, 1},  // bytes above 0x7f are greater, not negative
      {"a\x01z",
       "a\xfe"
       "a",
       3, -1},
  };
  for (const Case& c : cases) {
    const int result = compare(c.a, c.b, c.size);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(ByteMemory, LengthCountsTheBytesBeforeTheFirstZero) {
  struct Case {
    const char* text;
    std::size_t length;
  };
  const Case cases[] = {
      {"", 0}, {"a", 1}, {"ab\0cd", 2},  // the terminator and what follows it are not counted
  };
  for (const Case& c : cases) EXPECT_EQ(length(c.text), c.length) << c.text;
}

}  // namespace
}  // namespace nvim_here::byte_memory
