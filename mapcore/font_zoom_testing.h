// Test hook of the font zoom ratio cache. Not part of the map API: tests only.
#pragma once

namespace mapcore_testing {
// Forgets the measured ratio, as at process start: the next
// ScaleMapFontZoomRatio() reads the host fonts again. Call it after changing
// the host density.
void ResetFontZoomRatio();
}  // namespace mapcore_testing
