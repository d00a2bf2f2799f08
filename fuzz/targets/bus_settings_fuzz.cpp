// The bus plan settings a web page leaves in the scripts' module data, as the
// navi module reads them before a bus start (MNCNavi_ReadBusSettings): the
// input as the JSON text. Reading it twice gives the same values, and a text
// that is no object gives nothing.
#include <cstdlib>
#include <cstring>
#include <string>

#include "controller/navi/navi_realscene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int32_t plan = -1, time = -1, positions[4] = {-1, -1, -1, -1};
  const int read = MNCNavi_ReadBusSettings(text.c_str(), &plan, &time, positions);
  if (read != 0 && read != 1) std::abort();
  if (!read && (plan != -1 || time != -1 || positions[0] != -1)) std::abort();  // nothing written
  int32_t plan2 = 0, time2 = 0, positions2[4] = {0, 0, 0, 0};
  if (MNCNavi_ReadBusSettings(text.c_str(), &plan2, &time2, positions2) != read) std::abort();
  if (read && (plan2 != plan || time2 != time || std::memcmp(positions, positions2, sizeof positions) != 0))
    std::abort();
  return 0;
}
