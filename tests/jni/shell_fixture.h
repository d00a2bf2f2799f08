// What the map-shell and overlay binding tests share: static calls of a Java
// class by name and a controller made through MapNaviCtrlJni with its view set
// and its GL side made, its data layers left out.
#pragma once
#include <gtest/gtest.h>
#include <jni.h>

#include "controller/map_navi_ctrl.h"
#include "jni/shell_handles.h"
#include "mapcore/map.h"
#include "tests/jni/jni_support.h"

namespace shelltest {

constexpr const char* kCtrl = "com/quorbel/sdk/mapnavictrl/MapNaviCtrlJni";

inline JNIEnv* env() { return qtest::Jvm::get().env(); }

// A static method of cls called through one of JNIEnv's CallStatic...Method.
template <typename R, typename... A>
R call(R (JNIEnv::*fn)(jclass, jmethodID, ...), const char* cls, const char* name, const char* sig, A... args) {
  jclass k = qtest::Jvm::get().cls(cls);
  jmethodID m = env()->GetStaticMethodID(k, name, sig);
  jnitest::checkJava(env());
  R r = (env()->*fn)(k, m, args...);
  jnitest::checkJava(env());
  return r;
}

template <typename... A>
void callVoid(const char* cls, const char* name, const char* sig, A... args) {
  jclass k = qtest::Jvm::get().cls(cls);
  env()->CallStaticVoidMethod(k, env()->GetStaticMethodID(k, name, sig), args...);
  jnitest::checkJava(env());
}

inline void sBrowse(void*, int, void*) {}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QTEST_ASSERT_GL(jnitest::gl());
    ASSERT_TRUE(jnitest::gl().makeCurrent());
    qtest::Jvm::get().useVirtualClock(true);
    jnitest::installPackages();
    ctrl = call(&JNIEnv::CallStaticIntMethod, kCtrl, "MapNaviCtrl_Create", "(II)I", jnitest::kMapWidth,
                jnitest::kMapHeight);
    ASSERT_NE(ctrl, 0);
    // The data layers stay out: their workers are not what is checked here, and a
    // worker still running when a controller goes reads its freed offline data.
    Map* map = MapNaviCtrl_GetMap(shellh::controller(ctrl));
    for (int g = 0; map && g < 3; ++g)
      for (slist* e = map->controls[g]; e; e = slist_next(e)) static_cast<MapControl*>(slist_data(e))->enabled = 0;
    // The browse-map registration sets the view; the map engine's delayed start is not needed here.
    ASSERT_EQ(
        MapNaviCtrl_MapNotify(shellh::controller(ctrl), sBrowse, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        1);
    call(&JNIEnv::CallStaticIntMethod, kCtrl, "MapNaviCtrl_Init", "(I)I", ctrl);
  }
  void TearDown() override {
    destroyController();
    qtest::Jvm::get().useVirtualClock(false);
  }
  void destroyController() {
    if (!ctrl) return;
    call(&JNIEnv::CallStaticIntMethod, kCtrl, "MapNaviCtrl_Fini", "(I)I", ctrl);
    call(&JNIEnv::CallStaticIntMethod, kCtrl, "MapNaviCtrl_Destroy", "(I)I", ctrl);
    ctrl = 0;
  }
  jint ctrl = 0;
};

}  // namespace shelltest
