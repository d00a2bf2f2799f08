#include <gtest/gtest.h>

#include "platform/ov_api.h"
#include "tests/support/jvm_environment.h"

TEST(FileServices, WriteThenReadBack) {
  auto& jvm = qtest::Jvm::get();
  ov_file* f = ov_fopen("fs1:/hello.txt", OV_FCREATE);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ov_fwrite(f, "hello", 5), 5);
  ov_fclose(f);
  EXPECT_EQ(qtest::readFile(jvm.root(1) / "hello.txt"), "hello");
}
