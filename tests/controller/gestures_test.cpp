// The map module's gestures on the real map core, on the virtual clock: pan,
// fling in steps of 20 ms, pinch zoom, rotation, level-by-level zoom, zoom to
// span, the turns, and the gesture switches.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/controller/map_module_fixture.h"

namespace {

using mmfix::kHeight;
using mmfix::kWidth;

using Gestures = mmfix::MapModuleTest;

void sExpectNear(const _Mercator& a, const _Mercator& b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST_F(Gestures, PanMovesThePictureWithTheFinger) {
  const _Mercator under = at(100, 100);
  EXPECT_EQ(touch(2, 100, 100), 0);
  EXPECT_EQ(touch(3, 100, 100), 1);  // the first move records its point only
  sExpectNear(at(100, 100), under, 1);
  EXPECT_EQ(touch(3, 150, 120), 1);
  sExpectNear(at(150, 120), under, dpp());
  EXPECT_EQ(touch(3, 90, 300), 1);
  sExpectNear(at(90, 300), under, dpp());
  EXPECT_EQ(m->previousTouch.x, 150);
  EXPECT_EQ(m->lastTouch.y, 300);
}

TEST_F(Gestures, FlingGlidesInStepsOf20msWithDecayingSpeed) {
  touch(2, 200, 400);
  touch(3, 200, 400);
  touch(3, 230, 400);
  touch(3, 320, 400);  // last segment: 90 pixels to the right
  const _Mercator start = centre();
  const double d = dpp();
  EXPECT_EQ(touch(4, 320, 400), 1);
  EXPECT_DOUBLE_EQ(m->flingSpeed, 3.0);  // 90 / divisor 30
  EXPECT_EQ(m->flingLength, 90);
  EXPECT_EQ(browse.animation(), std::vector<int>{MNC_BROWSE_ANIMATION_START});

  // Expected steps: 55 pixels per unit of speed, the speed decaying by a quarter every 20 ms.
  std::vector<int> steps;
  for (double s = 3.0; s > 0.1; s *= 0.75) steps.push_back(static_cast<int>(s * 55));
  ASSERT_EQ(steps.front(), 165);
  jvm.advance(19);
  sExpectNear(centre(), start, 1);
  double moved = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    jvm.advance(i == 0 ? 1 : 20);
    moved += steps[i];
    // The map moves to the right: the centre now shows what lay left of it.
    EXPECT_NEAR(centre().x, start.x - moved * d, d * (i + 1)) << "step " << i;
    EXPECT_NEAR(centre().y, start.y, d);
    EXPECT_EQ(m->animating, 1);
  }
  jvm.advance(20);  // speed 0.1 or less: the fling ends and says so
  EXPECT_EQ(m->animating, 0);
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
  EXPECT_EQ(browse.animation(), (std::vector<int>{MNC_BROWSE_ANIMATION_START, MNC_BROWSE_ANIMATION_END}));
  EXPECT_EQ(m->lastTouch.x, 0);
  EXPECT_NEAR(centre().x, start.x - moved * d, d * steps.size());
}

TEST_F(Gestures, FlingSpeedIsCappedAndAStepOfNothingStillEndsTheAnimation) {
  touch(3, 40, 400);
  touch(3, 340, 400);
  touch(4, 340, 400);
  EXPECT_DOUBLE_EQ(m->flingSpeed, 6.0);  // 300 / 30 capped
  runAnimation();
  EXPECT_EQ(browse.animation(), (std::vector<int>{MNC_BROWSE_ANIMATION_START, MNC_BROWSE_ANIMATION_END}));

  // A glide whose steps come out as nothing while its speed is still up ends
  // like a slow one: the start told gets its end.
  browse.events.clear();
  m->flingSpeed = 1.0;
  m->flingLength = 10;
  m->absDx = m->absDy = 0;
  sMNCMap_FlingTimerFn(m);
  EXPECT_EQ(m->animating, 0);
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
  EXPECT_EQ(browse.animation(), std::vector<int>{MNC_BROWSE_ANIMATION_END});
}

TEST_F(Gestures, AReleaseAfterASingleMoveDoesNotFling) {
  const _Mercator before = centre();
  touch(3, 200, 200);
  EXPECT_EQ(touch(4, 200, 200), 1);
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
  EXPECT_TRUE(browse.animation().empty());
  sExpectNear(centre(), before, 1);
}

TEST_F(Gestures, SwitchedOffGesturesDoNothing) {
  const _Mercator before = centre();
  MNCGestureEnables off{1, 0, 0, 0, 1, 1};
  MapNaviCtrl_TouchEventEnabel(h, off);
  EXPECT_EQ(m->gestures.scroll, 0);
  EXPECT_EQ(touch(3, 100, 100), 0);
  EXPECT_EQ(touch(3, 200, 100), 0);
  EXPECT_EQ(touch(4, 200, 100), 0);
  EXPECT_EQ(touch(7, 100, 100, 150.0f), 0);
  EXPECT_EQ(touch(5, 100, 100, 30.0f), 0);
  EXPECT_EQ(touch(9, 100, 100), 0);
  sExpectNear(centre(), before, 1);
  EXPECT_EQ(m->scaleId, 12);
  EXPECT_EQ(m->rotation, 0);
  MapNaviCtrl_TouchEventEnabel(h, MNCGestureEnables{1, 1, 1, 1, 1, 1});
  EXPECT_EQ(touch(1, 100, 100), 1);  // the tap waits; the map does not act on it
  jvm.advance(400);
  sExpectNear(centre(), before, 1);
}

TEST_F(Gestures, PinchZoomsAboutThePivotAndChangesLevels) {
  // About the centre pixel when zooming about the touch point is off.
  MapNaviCtrl_TouchEventEnabel(h, MNCGestureEnables{1, 1, 1, 1, 0, 1});
  const _Mercator middle = centre();
  EXPECT_EQ(touch(7, 10, 10, 80.0f), 1);
  EXPECT_EQ(m->zoom, 160);  // 80 % of level 12 is level 11 at 160 %
  EXPECT_EQ(m->scaleId, 11);
  sExpectNear(centre(), middle, dpp());
  EXPECT_EQ(touch(7, 10, 10, 125.0f), 1);
  EXPECT_EQ(m->scaleId, 12);
  EXPECT_EQ(m->zoom, 100);

  MapNaviCtrl_TouchEventEnabel(h, MNCGestureEnables{1, 1, 1, 1, 1, 1});
  const _Mercator pivot = at(100, 200);
  EXPECT_EQ(touch(7, 100, 200, 150.0f), 1);
  EXPECT_EQ(m->scaleId, 12);
  EXPECT_NEAR(m->zoom, 150, 1);
  EXPECT_EQ(screen()->zoom, m->zoom);
  sExpectNear(at(100, 200), pivot, dpp());
  EXPECT_EQ(touch(7, 100, 200, 150.0f), 1);  // about 225 %: the next level at about 112 %
  EXPECT_EQ(m->scaleId, 13);
  EXPECT_NEAR(m->zoom, 112, 1);
  sExpectNear(at(100, 200), pivot, dpp());
  const int16_t zoom = m->zoom;
  EXPECT_EQ(touch(8, 100, 200, 100.0f), 1);
  EXPECT_EQ(m->zoom, zoom);
}

TEST_F(Gestures, PinchAtTheEndsOfTheScaleTable) {
  m->scaleId = 0;
  MNCMap_Refresh(m);
  touch(7, 240, 400, 95.0f);
  EXPECT_EQ(m->scaleId, 0);
  EXPECT_EQ(m->zoom, 95);  // a small overshoot is shown
  touch(7, 240, 400, 50.0f);
  EXPECT_EQ(m->zoom, 90);
  touch(8, 240, 400, 100.0f);
  EXPECT_EQ(m->zoom, 100);  // and springs back

  const uint8_t top = static_cast<uint8_t>(MapConfigScaleCount(config()) - 1);
  m->scaleId = top;
  m->zoom = 100;
  MNCMap_Refresh(m);
  touch(7, 240, 400, 180.0f);
  EXPECT_EQ(m->scaleId, top);
  EXPECT_EQ(m->zoom, 100);
}

TEST_F(Gestures, RotationTurnsAboutThePivot) {
  const _Mercator pivot = at(300, 500);
  EXPECT_EQ(touch(5, 300, 500, 30.0f), 1);
  EXPECT_EQ(m->rotation, 30);
  EXPECT_EQ(screen()->rotation, 30);
  sExpectNear(at(300, 500), pivot, 2 * dpp());
  // The other end of the screen turned about the pivot.
  EXPECT_EQ(touch(6, 300, 500, 0.5f), 0);  // cut to 0: nothing
  EXPECT_EQ(m->rotation, 30);
  EXPECT_EQ(touch(6, 300, 500, 370.0f), 1);  // 360 or more: 360 - value
  EXPECT_EQ(m->rotation, 20);
  EXPECT_EQ(touch(5, 300, 500, -50.0f), 1);
  EXPECT_EQ(m->rotation, -30);
  sExpectNear(at(300, 500), pivot, 2 * dpp());
}

TEST_F(Gestures, DoubleTapZoomsInOneLevelWithAnimation) {
  const _Mercator pivot = at(120, 240);
  EXPECT_EQ(touch(1, 120, 240), 1);  // the first tap of a double tap waits ...
  EXPECT_EQ(touch(9, 120, 240), 1);  // ... and the zoom replaces it
  EXPECT_EQ(browse.animation(), std::vector<int>{MNC_BROWSE_ANIMATION_START});
  jvm.advance(9);
  EXPECT_EQ(m->zoom, 100);
  jvm.advance(1);
  std::vector<int> zooms{m->zoom};
  while (ov_tmrisbusy(m->gestureTimer)) {
    jvm.advance(2);
    zooms.push_back(m->zoom);
  }
  // Steps of 1.1 every 2 ms until the next level is reached at 100 %.
  ASSERT_GE(zooms.size(), 5u);
  EXPECT_NEAR(zooms[0], 110, 1);
  for (size_t i = 1; i + 1 < zooms.size(); ++i) EXPECT_NEAR(zooms[i], zooms[i - 1] * 1.1, 2) << i;
  EXPECT_EQ(m->scaleId, 13);
  EXPECT_EQ(m->zoom, 100);
  EXPECT_EQ(m->animating, 0);
  EXPECT_EQ(browse.animation(), (std::vector<int>{MNC_BROWSE_ANIMATION_START, MNC_BROWSE_ANIMATION_END}));
  sExpectNear(at(120, 240), pivot, 2 * dpp());

  EXPECT_EQ(touch(10, 120, 240), 1);
  runAnimation();
  EXPECT_EQ(m->scaleId, 12);
  EXPECT_EQ(m->zoom, 100);

  m->scaleId = 0;
  MNCMap_Refresh(m);
  EXPECT_EQ(touch(10, 120, 240), 0);
  m->scaleId = static_cast<uint8_t>(MapConfigScaleCount(config()) - 1);
  MNCMap_Refresh(m);
  EXPECT_EQ(touch(9, 120, 240), 0);
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
}

TEST_F(Gestures, ZoomToSpanAnimatesToTheScaleInItsDuration) {
  MapNaviCtrl_zoomToSpanWithAnimation(h, 10, 150, 600);
  EXPECT_EQ(m->zoomDirection, 1);
  // 12 at 100 % down to 10 at 150 % in steps of 0.9: the steps are counted first.
  int steps = 1;
  for (double z = 100, s = 12;;) {
    z = std::trunc(z * 0.9);
    if (z < 100 && s > 0) {
      s -= 1;
      z = std::floor(z * 2);
    }
    if ((s == 10 && z <= 150) || s < 10) break;
    ++steps;
  }
  EXPECT_EQ(m->spanSteps, steps);
  const int took = runAnimation(5000);
  EXPECT_EQ(m->scaleId, 10);
  EXPECT_EQ(m->zoom, 150);
  EXPECT_EQ(m->spanDuration, 0);
  EXPECT_NEAR(took, 10 + 600 / steps * (steps - 1), 600 / steps + 2);
  EXPECT_EQ(browse.animation(), (std::vector<int>{MNC_BROWSE_ANIMATION_START, MNC_BROWSE_ANIMATION_END}));

  browse.events.clear();
  EXPECT_EQ(MapNaviCtrl_zoomToSpanWithAnimation(h, 16, 100, 0), 0);  // no such scale
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
  EXPECT_TRUE(browse.animation().empty());

  MapNaviCtrl_zoomToSpanWithAnimation(h, 11, 100, 0);  // without a duration: every 2 ms
  jvm.advance(10);
  EXPECT_NEAR(m->zoom, 165, 1);
  const int16_t first = m->zoom;
  jvm.advance(2);
  EXPECT_NEAR(m->zoom, first * 1.1, 2);
  runAnimation();
  EXPECT_EQ(m->scaleId, 11);
  EXPECT_EQ(m->zoom, 100);
}

TEST_F(Gestures, ZoomToSpanBeyondTheTableEnds) {
  // 250 % cannot be shown on the largest scale: the animation stops where the table ends.
  const uint8_t top = static_cast<uint8_t>(MapConfigScaleCount(config()) - 1);
  MapNaviCtrl_zoomToSpanWithAnimation(h, top, 250, 300);
  EXPECT_GT(m->spanSteps, 0);
  runAnimation(20000);
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
  EXPECT_EQ(m->scaleId, top);
  EXPECT_EQ(m->zoom, 200);
  EXPECT_EQ(browse.count(MNC_BROWSE_ANIMATION_END), 1);
}

TEST_F(Gestures, NegativeDurationsCountAsNone) {
  MapNaviCtrl_zoomToSpanWithAnimation(h, 13, 100, -5);
  jvm.advance(10);
  const int16_t first = m->zoom;
  jvm.advance(2);
  EXPECT_GT(m->zoom, first);  // the next step after 2 ms
  runAnimation();
  EXPECT_EQ(m->scaleId, 13);

  MNCMapTarget t{};
  _Point p{static_cast<int16_t>(kWidth / 2 + 200), static_cast<int16_t>(kHeight / 2)};
  t.position = MNCCommon_PointToPosition(map(), &p);
  MapNaviCtrl_Animate(h, t, MNC_TARGET_POSITION, 2, -100, 0);
  EXPECT_EQ(m->moveDuration, 0);
  EXPECT_LT(runAnimation(), 1000);
}

TEST_F(Gestures, TurningToAnAngleStepsEvery10msAndSnaps) {
  touch(5, kWidth / 2, kHeight / 2, 100.0f);
  ASSERT_EQ(m->rotation, 100);
  const _Mercator middle = centre();
  MapNaviCtrl_ResetMapDirection(h);  // command 20 with 0
  std::vector<int> seen{m->rotation};
  while (ov_tmrisbusy(m->gestureTimer)) {
    jvm.advance(10);
    seen.push_back(m->rotation);
  }
  EXPECT_EQ(seen, (std::vector<int>{84, 68, 52, 36, 20, 4, 0}));
  EXPECT_EQ(m->animating, 0);
  sExpectNear(centre(), middle, 2 * dpp());

  MapNaviCtrl_AnimateWithRotate(h, 90);
  seen = {m->rotation};
  while (ov_tmrisbusy(m->gestureTimer)) {
    jvm.advance(10);
    seen.push_back(m->rotation);
  }
  EXPECT_EQ(seen, (std::vector<int>{15, 30, 45, 60, 75, 90}));

  // The short way round: from 90 to 350 turns through 0.
  MapNaviCtrl_AnimateWithRotate(h, 350);
  seen = {m->rotation};
  while (ov_tmrisbusy(m->gestureTimer)) {
    jvm.advance(10);
    seen.push_back(m->rotation);
  }
  EXPECT_EQ(seen.front(), 74);
  EXPECT_EQ(seen.back(), 350);

  // Within 14 degrees: at once.
  MapNaviCtrl_AnimateWithRotate(h, 340);
  EXPECT_EQ(m->rotation, 340);
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
}

TEST_F(Gestures, NorthUpStepsBackToZero) {
  touch(5, kWidth / 2, kHeight / 2, -60.0f);  // 300 degrees the other way
  ASSERT_EQ(m->rotation, -60);
  m->rotation = 300;
  MNCMap_ResetMapDirection(m);
  std::vector<int> seen{m->rotation};
  while (ov_tmrisbusy(m->gestureTimer)) {
    jvm.advance(10);
    seen.push_back(m->rotation);
  }
  EXPECT_EQ(seen, (std::vector<int>{310, 320, 330, 340, 350, 360, 0}));
  EXPECT_EQ(m->animating, 0);
  m->rotation = 10;
  MNCMap_ResetMapDirection(m);
  EXPECT_EQ(m->rotation, 0);
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
}

TEST_F(Gestures, FingerDownStopsAFlingAtTheNextRefresh) {
  touch(3, 100, 400);
  touch(3, 300, 400);
  touch(4, 300, 400);
  jvm.advance(20);
  ASSERT_TRUE(ov_tmrisbusy(m->gestureTimer));
  touch(2, 200, 200);
  EXPECT_EQ(m->animating, 0);
  touch(3, 200, 200);  // the refresh of the next move cancels the glide
  EXPECT_FALSE(ov_tmrisbusy(m->gestureTimer));
}

}  // namespace

namespace {

// Touches, animation steps and redraws reach the module one at a time on the
// host's main queue: on the real clock a fling's steps wait in the queue until
// the thread that drains it runs them.
TEST_F(Gestures, AnimationStepsRunOnTheThreadThatDrainsTheMainQueue) {
  jvm.useVirtualClock(false);
  struct Seen {
    std::thread::id thread;
    int ends = 0;
  } seen;
  MNCManager_AppBrowseMapNotify(
      h->manager,
      [](void* user, int event, void*) {
        auto* s = static_cast<Seen*>(user);
        if (event == MNC_BROWSE_ANIMATION_END) {
          s->thread = std::this_thread::get_id();
          ++s->ends;
        }
      },
      &seen);
  touch(3, 100, 400);
  touch(3, 190, 400);
  const _Mercator start = centre();
  ASSERT_EQ(touch(4, 190, 400), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(centre().x, start.x);  // nothing ran beside this thread
  EXPECT_TRUE(jvm.waitFor([&] { return seen.ends == 1; }, 5000));
  EXPECT_EQ(seen.thread, std::this_thread::get_id());
  EXPECT_LT(centre().x, start.x);
}

}  // namespace
