// The benchmarks' JVM starts through the test harness's launcher with
// -Xcheck:jni. Its VM output (the JNI check warnings among it) goes to
// stderr, so that stdout carries only the benchmark results.
#include <cstdlib>
#include <string>

namespace {

const bool kVmOutputToStderr = [] {
  const char* given = std::getenv("JAVA_TOOL_OPTIONS");
  std::string options = given ? std::string(given) + " " : std::string();
  options += "-XX:+DisplayVMOutputToStderr";
  return setenv("JAVA_TOOL_OPTIONS", options.c_str(), 1) == 0;
}();

}  // namespace
