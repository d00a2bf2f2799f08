// The benchmarks' JVM starts through the test harness's launcher, without
// -Xcheck:jni (the tests check every call; the benchmarks measure the calls
// as an app makes them). Its VM output goes to stderr, so that stdout carries
// only the benchmark results.
#include <cstdlib>
#include <string>

namespace {

const bool kVmOutputToStderr = [] {
  const char* given = std::getenv("JAVA_TOOL_OPTIONS");
  std::string options = given ? std::string(given) + " " : std::string();
  options += "-XX:+DisplayVMOutputToStderr";
  return setenv("JAVA_TOOL_OPTIONS", options.c_str(), 1) == 0 && setenv("QUORBEL_UNCHECKED_JNI", "1", 1) == 0;
}();

}  // namespace
