// Every test binary starts the JVM host before its first test, so the library
// is loaded (JNI_OnLoad) exactly once per process.
#include <gtest/gtest.h>

#include "tests/support/jvm_environment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qtest::Jvm::get();
  return RUN_ALL_TESTS();
}
