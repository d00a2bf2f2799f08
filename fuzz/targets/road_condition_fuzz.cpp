// RoadConditionConfigCreate over the traffic package's area item.
#include "fuzz/fuzz_host.h"
#include "mapcore/road_condition_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RoadConditionConfigDestroy(RoadConditionConfigCreate(data, static_cast<uint32_t>(size)));
  return 0;
}
