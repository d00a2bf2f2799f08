// The controller's life cycle as an app drives it: fini, then init on the
// same controller when Android takes its GL surface away and gives a new one
// (the street map of the small town paints the same view again), and many
// create / destroy rounds, each of which must finish painting.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/controller/town_controller.h"

namespace {

class MapLifecycle : public testing::Test {
 protected:
  void SetUp() override {
    QTEST_ASSERT_GL(s.gl);
    jvm.useVirtualClock(false);  // the service and the start timers as on a device
    ASSERT_TRUE(s.open()) << s.why;
  }
  void TearDown() override { s.close(); }
  // Runs until the street map is painted and its labels settled, then draws
  // one frame and reads it.
  qtest::Image paintedFrame() {
    EXPECT_TRUE(s.runUntil([&] { return s.painted(); }, 20000, false)) << "the street images were not painted";
    EXPECT_TRUE(s.runUntil([&] { return s.labelled(); }, 20000, false)) << "no labels were drawn";
    s.runFor(1000, false);  // their fade-in
    EXPECT_EQ(MapNaviCtrl_MapRedraw(s.h), 1);
    return s.gl.readPixels();
  }
  qtest::Jvm& jvm = qtest::Jvm::get();
  townctrl::Screen s;
};

TEST_F(MapLifecycle, FiniThenInitPaintsTheSameView) {
  ASSERT_TRUE(s.showTown());
  const qtest::Image before = paintedFrame();
  ASSERT_FALSE(HasFailure());
  const std::filesystem::path beforePng = qtest::testOutputDir() / "controller" / "fini_init_before.png";
  ASSERT_TRUE(qtest::writePng(beforePng, before));
  for (int round = 0; round < 2; ++round) {
    MapNaviCtrl_Fini(s.h);
    MapNaviCtrl_Init(s.h);
    s.frameWanted = true;  // the app draws its new surface
    const qtest::Image after = paintedFrame();
    EXPECT_TRUE(qtest::expectImage(after, beforePng, 8, before.width * before.height / 200)) << "round " << round;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Rounds over a warm disk cache: every image of the view painted in each,
// however the worker's runs and the tests fall. QUORBEL_LIFE_ROUNDS runs more.
TEST_F(MapLifecycle, EveryCreateDestroyRoundFinishesPainting) {
  s.close();  // the fixture's controller warms the cache first
  ASSERT_TRUE(s.open() && s.showTown() && s.runUntil([&] { return s.painted(); }, 20000, false)) << s.why;
  s.close();
  const char* env = std::getenv("QUORBEL_LIFE_ROUNDS");
  const int rounds = env ? std::atoi(env) : 25;
  int unfinished = 0;
  for (int i = 0; i < rounds && unfinished < 3; ++i) {
    ASSERT_TRUE(s.create()) << s.why;
    ASSERT_TRUE(s.showTown());
    if (!s.runUntil([&] { return s.painted(); }, 5000, false)) {
      const McBaseMap* b = s.base();
      ADD_FAILURE() << "round " << i << " did not finish painting: "
                    << PixelMeshMemoryLackMeshCount(b->pixelMeshMemory, 0) << " of "
                    << PixelMeshMemoryNeedMeshCount(b->pixelMeshMemory, 0) << " images lacking";
      ++unfinished;
    }
    s.close();
  }
}

}  // namespace
