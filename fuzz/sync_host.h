// What the favourite sync targets share: the package items and the password
// setting a store needs, over the harness's temporary roots.
#pragma once

#include "fuzz/fuzz_host.h"
#include "platform/service_settings.h"
#include "tools/rspack/rs_writer.h"

namespace fuzzhost {

constexpr const char* kSyncFolder = "fs0:/sync/fuzz/Recordpoi";

inline void syncSetting() {
  host();
  rspack::PackageWriter w;
  for (int item : {300, 301, 302}) w.add(item, "101");
  w.write(realPath("fs0:/res/api/module.rs"));
  ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, "38027");
}

// The path of a file of the store's work folder.
inline std::string syncFile(const char* name) { return std::string(kSyncFolder) + name; }

}  // namespace fuzzhost
