/*
 * Measures the canvas side as the screen's diagonal, in whole pixels.
 */
#include "mapcore/map_options_record.h"

#include "platform/ov_stdlib.h"

uint32_t calCanvsSize(uint16_t width, uint16_t height) { return static_cast<uint32_t>(ov_hypot(width, height)); }
