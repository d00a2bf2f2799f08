// Library load: the platform natives are bound, the VM's version comes back,
// and a host whose platform class lacks a native refuses the library.
#include <gtest/gtest.h>
#include <jni.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "jni/search_classes.h"
#include "tests/support/jvm_environment.h"

namespace {

// Calls an instance native "(I)V" on a fresh object of a platform class;
// true when the call reached a bound native (no UnsatisfiedLinkError).
bool nativeBound(const char* cls, const char* method) {
  JNIEnv* env = qtest::Jvm::get().env();
  jclass k = qtest::Jvm::get().cls(cls);
  jobject o = env->AllocObject(k);
  jmethodID m = env->GetMethodID(k, method, "(I)V");
  env->CallVoidMethod(o, m, 0);
  bool ok = !env->ExceptionCheck();
  env->ExceptionClear();
  env->DeleteLocalRef(o);
  return ok;
}

struct ChildResult {
  int status = -1;
  std::string output;
};

// Runs this test binary again with extra JVM options from the environment
// (JAVA_TOOL_OPTIONS is read by every VM, also one made through JNI).
ChildResult runChild(const std::string& javaToolOptions, const std::string& gtestArgs,
                     const std::string& env = "") {
  std::string cmd = env + " JAVA_TOOL_OPTIONS='" + javaToolOptions + "' /proc/" + std::to_string(getpid()) + "/exe " +
                    gtestArgs + " 2>&1";
  ChildResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  r.status = pclose(p);
  return r;
}

// A folder holding a compiled stand-in of one platform class, put in front of
// the class path through the boot class path append.
std::filesystem::path variantFolder(const std::string& name, const std::string& javaSource) {
  auto dir = std::filesystem::path(QUORBEL_BINARY_DIR) / "test-roots" / ("jni-variant-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "src");
  if (javaSource.empty()) return dir;
  auto src = dir / "src" / (name + ".java");
  std::ofstream(src) << javaSource;
  std::string cmd = "javac -nowarn -d '" + (dir / "classes").string() + "' '" + src.string() + "' 2>&1";
  EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
  return dir / "classes";
}

}  // namespace

TEST(JniOnLoad, BindsThePlatformNativesAndReturnsTheVmVersion) {
  JNIEnv* env = qtest::Jvm::get().env();
  // Loaded once already by the test host (System.load); the classes are bound.
  EXPECT_TRUE(nativeBound("com/quorbel/sdk/api/Timerr", "sys_timerEvent"));
  EXPECT_TRUE(nativeBound("com/quorbel/sdk/api/MThread", "SYS_ThreadProcFunc"));
  EXPECT_TRUE(nativeBound("com/quorbel/sdk/api/MThread", "SYS_ThreadNotifyFunc"));
  // A load again answers exactly what the VM reports, not a fixed constant.
  EXPECT_EQ(JNI_OnLoad(qtest::Jvm::get().vm(), nullptr), env->GetVersion());
  EXPECT_TRUE(nativeBound("com/quorbel/sdk/api/Timerr", "sys_timerEvent"));
}

TEST(JniOnLoad, HoldsTheSearchResultClasses) {
  JNIEnv* env = qtest::Jvm::get().env();
  const jclass held[] = {g_jcls_LatLng,        g_jcls_ReverseGeoCodeResult, g_jcls_AdminRegion,
                         g_jcls_Road,          g_jcls_Land,                 g_jcls_AC,
                         g_jcls_POI,           g_jcls_List,                 g_jcls_Plan,
                         g_jcls_Step,          g_jcls_Walk,                 g_jcls_enum_VehicleType,
                         g_jcls_POISearchResult, g_jcls_POIInfo,            g_jcls_enum_POIType,
                         g_jcls_Geo,           g_jcls_enum_POIGeoType,      g_jcls_Kind,
                         g_jcls_BusLineSearchResult};
  for (jclass c : held) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(env->GetObjectRefType(c), JNIGlobalRefType);
  }
  EXPECT_TRUE(env->IsSameObject(g_jcls_LatLng, qtest::Jvm::get().cls("com/quorbel/sdk/platform/comapi/basestruct/GeoPoint")));
  // Never set by anything of the load.
  EXPECT_EQ(g_jcls_BusSearchResult, nullptr);
  EXPECT_EQ(g_jo_GeoCoder, nullptr);
}

// The host of the child run gets a MediaPlay without its native method, found
// before the host jar's one (boot class path first). Registration of the
// sixth class fails, JNI_OnLoad answers -1 and the VM refuses the library.
TEST(JniOnLoad, HostClassWithoutItsNativeRefusesTheLibrary) {
  auto plain = variantFolder("Plain", "");
  ChildResult control = runChild("-Xbootclasspath/a:" + plain.string(), "--gtest_list_tests");
  ASSERT_EQ(control.status, 0) << control.output;

  auto lacking = variantFolder("MediaPlay", "package com.quorbel.sdk.api;\npublic class MediaPlay {}\n");
  ChildResult r = runChild("-Xbootclasspath/a:" + lacking.string(), "--gtest_list_tests");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("sys_meidaplayernotify"), std::string::npos) << r.output;
  // -1 is what the VM reports back as the version the library asked for.
  EXPECT_NE(r.output.find("unsupported JNI version 0xFFFFFFFF"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("System.load of the library failed"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("JniOnLoad."), std::string::npos) << "no test may run in a host that refused the library";
}

// Unload drops what the load took and a later load takes it again. (The
// unregistered natives stay reachable through their exported names while the
// library is mapped, so the VM still finds them.) Run in a child process: the unload
// also ends the platform layer's state that the other tests rely on.
TEST(JniOnUnload, UnbindsAndALaterLoadBindsAgain) {
  if (!getenv("QUORBEL_JNI_UNLOAD_CHILD")) {
    ChildResult r = runChild("", "--gtest_filter=JniOnUnload.*", "QUORBEL_JNI_UNLOAD_CHILD=1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
    return;
  }
  JavaVM* vm = qtest::Jvm::get().vm();
  JNIEnv* env = qtest::Jvm::get().env();
  JNI_OnUnload(vm, nullptr);  // no sensor object was ever made: nothing to delete
  EXPECT_EQ(g_jcls_LatLng, nullptr);
  EXPECT_EQ(g_jcls_BusLineSearchResult, nullptr);
  EXPECT_EQ(JNI_OnLoad(vm, nullptr), env->GetVersion());
  EXPECT_TRUE(nativeBound("com/quorbel/sdk/api/Timerr", "sys_timerEvent"));
  EXPECT_NE(g_jcls_LatLng, nullptr);
}
