// One map session driven from Java, as an app's GL renderer would: create,
// notify, start, redraw under the EGL context, a pan, redraw, destroy.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/handle_table.h"
#include "tests/jni/jni_support.h"

TEST(JniEndToEnd, JavaSessionDrawsTheMapAndFollowsATouch) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  QTEST_ASSERT_GL(jnitest::gl());
  ASSERT_TRUE(jnitest::gl().makeCurrent());
  jvm.useVirtualClock(true);
  jnitest::installPackages();
  jnitest::takeCalls();
  const uint32_t handles = HandleTableCount();
  // A colour the map never clears to: after the session the frame is the map's.
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);

  std::string log = jvm.callStaticString("com/quorbel/sdk/mapnavictrl/ScriptedSession", "run", "(II)Ljava/lang/String;",
                                         jnitest::kMapWidth, jnitest::kMapHeight);
  std::vector<std::string> calls = jnitest::takeCalls();
  qtest::Image frame = jnitest::gl().readPixels();
  jvm.useVirtualClock(false);

  EXPECT_NE(log.find("create ok\ncontrols 1\nnotify 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("start 1\nredraw 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("down 1\nmove 1\nup 1\nredraw 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("fini 1\ndestroy 1\n"), std::string::npos) << log;
  // The pan moved the map away from its start centre.
  EXPECT_EQ(log.find("centre 0 0"), std::string::npos) << log;

  // The browse-map adapter was asked for frames; nothing else arrived unasked.
  ASSERT_FALSE(calls.empty());
  for (const std::string& c : calls) EXPECT_EQ(c.rfind("AppBrowseMapNotifyCallBack(", 0), 0u) << c;

  // The redraws drew into this context's frame (no map service runs here, so
  // the frame holds the map's own clear colour and no tiles).
  ASSERT_FALSE(frame.empty());
  EXPECT_NE(frame.pixel(frame.width / 2, frame.height / 2), 0xFF0000FFu);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Destroy gave the controller's id back.
  EXPECT_EQ(HandleTableCount(), handles);
}
