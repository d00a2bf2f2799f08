// The previous version's data files: the first byte picks the reader (0 the
// per-user favourites "1001.db", 1 the shared "record.txt", 2 the login
// "user.db"), the rest is the file. The count matches the list, every text
// of a record is readable and a login has both texts.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "controller/bridges/old_data.h"
#include "platform/ov_stdlib.h"

namespace {

void sRead(const char* text) {
  if (text) (void)std::strlen(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] % 3;
  const auto* file = data + 1;
  const auto length = static_cast<int32_t>(size - 1);
  if (mode == 2) {
    int drop = -1;
    UpGradeUserInfor* info = UpGradeParseUserDb(file, length, &drop);
    if (drop != 0 && drop != 1) std::abort();
    if (info && drop) std::abort();
    if (info) {
      if (!info->userId || !info->password) std::abort();
      sRead(info->userId);
      sRead(info->password);
    }
    UpGradeUserInforFree(info);
    return 0;
  }
  int count = -1;
  UpGradeRecordPoiList* list =
      mode == 0 ? UpGradeParseUserRecords(file, length, &count) : UpGradeParseSharedRecords(file, length, &count);
  int n = 0;
  for (UpGradeRecordPoiList* node = list; node; node = node->next, ++n) {
    const UpGradeRecordPoi* r = node->record;
    if (!r) std::abort();
    for (const char* t :
         {r->poiId, r->cityId, r->type, r->longitude, r->latitude, r->name, r->address, r->phone, r->remark})
      sRead(t);
  }
  if (n != count) std::abort();
  UpGradeRecordPoiDBListFree(list);
  return 0;
}
