// The mobile id: fixed on first use and kept in a file, so that it stays the
// same across runs whatever the host answers later.
#include "platform/device/mobile_id_cache.h"
#include "platform/device/ov_device.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"

namespace ovdevice {
char gMobileId[kMobileIdSize];
std::mutex gMobileIdLock;
}  // namespace ovdevice

namespace {
constexpr const char* kIdFile = "fs0:/config/api/mobileid";

// Length of at most max bytes of text, not cutting a UTF-8 sequence in two.
int32_t sClippedLength(const char* text, int32_t max) {
  int32_t n = ov_strlen(text);
  if (n <= max) return n;
  n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

bool sReadFile(char* buf) {
  if (!ov_fexist(kIdFile)) return false;
  ov_file* f = ov_fopen(kIdFile, OV_FREAD);
  if (!f) return false;
  int32_t n = ov_fread(f, buf, ovdevice::kMobileIdSize - 1);
  ov_fclose(f);
  if (n <= 0) {
    buf[0] = 0;
    return false;
  }
  if (n > ovdevice::kMobileIdSize - 1) n = ovdevice::kMobileIdSize - 1;
  buf[n] = 0;
  return true;
}

void sWriteFile(const char* id, int32_t n) {
  // The folders may not exist yet on a fresh install; without them the id
  // would never stick and change on every run.
  ov_fmkdir("fs0:/config");
  ov_fmkdir("fs0:/config/api");
  ov_file* f = ov_fopen(kIdFile, OV_FCREATE);
  if (!f) return;
  int32_t written = ov_fwrite(f, id, n);
  ov_fclose(f);
  // Never leave a partial id behind to be read back on the next run.
  if (written != n) ov_fremove(kIdFile);
}
}  // namespace

extern "C" const char* ov_tapigetmobileid(ov_tapi* tapi) {
  char* buf = ovdevice::gMobileId;
  if (!tapi) return buf;
  std::lock_guard<std::mutex> guard(ovdevice::gMobileIdLock);
  if (buf[0]) return buf;
  if (sReadFile(buf)) return buf;
  const char* host = sys_tapigetmobileid(tapi);
  if (!host || !host[0]) return buf;
  int32_t n = sClippedLength(host, ovdevice::kMobileIdSize - 1);
  ov_memcpy(buf, host, n);
  buf[n] = 0;
  sWriteFile(buf, n);
  return buf;
}
