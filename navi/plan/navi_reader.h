// Inflated navigation payloads are read with the platform's bounded
// little-endian cursor, so no length the network sent is trusted.
#pragma once
#include "platform/util/byte_reader.h"
#include "platform/util/field_codec.h"

namespace navi {

using PayloadReader = ovutil::ByteReader;

}  // namespace navi
