// The route's voice data as the over-speed alarm reads it (code 9): the
// "speeding" element's first four "dataval" voices become the warning texts.
// Every text it keeps is a whole zero-terminated copy; a second reading
// replaces them without leaking or freeing twice.
#include <cstdlib>
#include <cstring>
#include <string>

#include "controller/navi/overspeed_alarm.h"
#include "navi/engine/navi_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  MCOverspeed* alarm = MCOverspeed_Create(nullptr);  // no navi module: no queue, no messages
  if (!alarm) return 0;
  NaviStartEndInfo info{};
  info.pVoiceText = const_cast<char*>(text.c_str());
  _NaviMatchInfo record{};
  record.pNaviStartEndInfo = &info;
  for (int pass = 0; pass < 2; ++pass) {
    MCOverspeed_NaviCallback(alarm, NAVI_NOTIFY_START_END, &record, 0);
    for (const char* t : alarm->texts)
      if (t && (t == info.pVoiceText || std::strlen(t) > text.size())) std::abort();
  }
  MCOverspeed_Destroy(alarm);
  return 0;
}
