#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <string>

#include "services/sync/syncml/sml_port.h"

namespace {

std::string sTake(char* s) {
  std::string out = s ? s : "<null>";
  smlLibFree(s);
  return out;
}

}  // namespace

TEST(SyncmlPort, SearchesAnswerAFreshCopyOfTheTail) {
  const char text[] = "a'b'c";
  char* tail = smlLibStrchr(text, '\'');
  ASSERT_NE(tail, nullptr);
  EXPECT_TRUE(tail < text || tail >= text + sizeof text) << "never a pointer into the input";
  EXPECT_STREQ(tail, "'b'c");
  // Four times the tail's length: the scanner may grow into it.
  EXPECT_GE(malloc_usable_size(tail), 16u);
  smlLibFree(tail);
  // A tail long enough that an allocator's minimum block cannot hide a short copy.
  const std::string longer = "x=" + std::string(60, 'v');
  char* wide = smlLibStrchr(longer.c_str(), '=');
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::string(wide), longer.substr(1));
  EXPECT_GE(malloc_usable_size(wide), 4u * 61);
  smlLibFree(wide);

  EXPECT_EQ(sTake(smlLibStrstr("key=value", "=v")), "=value");
  EXPECT_EQ(sTake(smlLibStrstr("abc", "")), "abc");
  EXPECT_EQ(sTake(smlLibStrchr("abc", 'z')), "<null>");
  EXPECT_EQ(sTake(smlLibStrstr("abc", "cd")), "<null>");
  // The terminator counts as found, with an empty tail.
  EXPECT_EQ(sTake(smlLibStrchr("abc", 0)), "");
}

TEST(SyncmlPort, ForwardsAndDup) {
  smlLibFree(nullptr);
  char* d = smlLibStrdup("toolkit");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d, "toolkit");
  d = static_cast<char*>(smlLibRealloc(d, 32));
  ASSERT_NE(d, nullptr);
  smlLibStrcat(d, "!");
  smlLibStrncat(d, "??", 1);
  EXPECT_STREQ(d, "toolkit!?");
  EXPECT_EQ(smlLibStrlen(d), 9);
  EXPECT_EQ(smlLibStrncmp(d, "toolbox", 4), 0);
  EXPECT_LT(smlLibStrcmp("a", "b"), 0);
  smlLibMemmove(d + 1, d, 4);
  EXPECT_EQ(std::string(d, 5), "ttool");
  smlLibMemset(d, 'x', 2);
  smlLibStrncpy(d + 2, "yz", 3);
  EXPECT_STREQ(d, "xxyz");
  smlLibFree(d);
  EXPECT_EQ(smlLibStrdup(nullptr), nullptr);
}
