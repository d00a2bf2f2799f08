// A real OpenGL ES 2 context for tests: the host's offscreen context.
#pragma once
#include "host/gl/offscreen_gl.h"
#include "tests/support/image_io.h"

namespace qtest {
using qhost::GlContext;
}  // namespace qtest

// Fails (not skips) the current test when no GL context could be made.
#define QTEST_ASSERT_GL(ctx) ASSERT_TRUE((ctx).ok()) << "no OpenGL ES 2 context: " << (ctx).error()
