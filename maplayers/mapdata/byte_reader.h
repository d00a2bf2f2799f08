// The map data blobs (mesh bodies, the palette) are read with the platform's
// bounded little-endian cursor; these names keep the parsers' spelling.
#pragma once
#include "platform/util/byte_reader.h"
#include "platform/util/field_codec.h"

namespace maplayers {

using ovutil::ByteReader;
using ovutil::LoadLE16;
using ovutil::LoadLE32;

}  // namespace maplayers
