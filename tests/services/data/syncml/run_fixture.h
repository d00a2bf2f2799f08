// A favourite store whose runs go to syncserver as a child process over
// loopback: the server address comes from "res/api/module.rs" through the
// scripts, as in the app.
#pragma once

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/service_settings.h"
#include "scripthost/scheduler.h"
#include "services/sync/favourite_store.h"
#include "tests/services/data/syncml/server_process.h"
#include "tests/support/jvm_environment.h"
#include "tools/rspack/rs_writer.h"

namespace syncfix {

// The framework script's address lookup, answered from the package.
constexpr const char* kFrameworkScript = R"lua(
orvax = orvax or {}
orvax.framework = orvax.framework or {}
function orvax.framework.getUrlFromResource(name, number)
  return resourcelib.str_s(name, number)
end
return orvax.framework
)lua";

// The package with the sync server's address (and the sync files' product
// values), the framework script that answers it, and the account password.
inline bool installSyncServerAddress(uint16_t port) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  rspack::PackageWriter w;
  for (int item : {300, 301, 302}) w.add(item, "101");
  w.add(101, "127.0.0.1");
  w.add(201, std::to_string(port));
  if (!w.write(jvm.root(0) / "res/api/module.rs")) return false;
  qtest::writeFile(jvm.root(0) / "lua/framework.lua", kFrameworkScript);
  return ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, "38027") == 1;
}

inline std::string poiJson(const std::string& name, const std::string& lon = "1", const std::string& lat = "2") {
  return "{\"name\":\"" + name + "\",\"lon\":\"" + lon + "\",\"lat\":\"" + lat + "\"}";
}

// A server record as syncserver's "add" takes it.
inline std::string itemJson(const std::string& name) {
  return "{\"poigid\":0,\"cityid\":0,\"type\":0,\"longitude\":1,\"latitude\":2,\"name\":\"" + name +
         "\",\"address\":\"\",\"phone\":\"\",\"remark\":\"\"}";
}

// The "name" of every element of a JSON array found under key (of the
// object's elements themselves, or of the JSON texts under "data").
inline std::vector<std::string> namesOf(const std::string& text, const char* key, bool nested) {
  std::vector<std::string> names;
  cJSON* root = cJSON_Parse(text.c_str());
  cJSON* list = cJSON_GetObjectItemCaseSensitive(root, key);
  cJSON* e = nullptr;
  cJSON_ArrayForEach(e, list) {
    cJSON* item = e;
    cJSON* inner = nullptr;
    if (nested) {
      const cJSON* data = cJSON_GetObjectItemCaseSensitive(e, "data");
      inner = cJSON_IsString(data) ? cJSON_Parse(data->valuestring) : nullptr;
      item = inner;
    }
    const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "name");
    names.push_back(cJSON_IsString(name) ? name->valuestring : "<none>");
    cJSON_Delete(inner);
  }
  cJSON_Delete(root);
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : ",") + x;
  return s;
}

class FavouriteRun : public ::testing::Test {
 protected:
  qtest::Jvm& jvm = qtest::Jvm::get();
  ServerProcess server;
  RecordPOIStore* store = nullptr;
  std::vector<std::pair<int, int>> calls;  // (code, argument) of every callback

  void SetUp() override {
    const std::string exe = syncServerExe();
    if (exe.empty()) GTEST_SKIP() << "syncserver is not built";
    jvm.clearRoots();
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    ASSERT_TRUE(server.start(exe, (jvm.root(1) / "server.store").string(), "alice", "38027"));
    ASSERT_TRUE(installSyncServerAddress(server.port()));
    open();
  }
  void TearDown() override {
    recordpoidestroy_sync(store);
    store = nullptr;
    Scheduler4WebNativeDestroy();
    ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, nullptr);
    jvm.useVirtualClock(false);
    jvm.pump();
  }

  void open() {
    store = recordpoicreate_sync("alice");
    ASSERT_NE(store, nullptr);
    recordpoinotify_sync(store, &onCall, this);
  }
  void reopen() {
    recordpoidestroy_sync(store);
    store = nullptr;
    open();
  }
  static void onCall(void* user, int code, int argument) {
    auto* self = static_cast<FavouriteRun*>(user);
    self->calls.emplace_back(code, argument);
    // A message just went out with changes the server has yet to confirm.
    const SMLManager* m = self->store ? self->store->manager : nullptr;
    if (code == 1 && self->whileInFlight && m && m->saveUp && m->saveUp->count > 0) {
      auto act = std::move(self->whileInFlight);
      self->whileInFlight = nullptr;
      act();
    }
  }
  // Runs once, as the user would act while a run waits for the server's
  // answer to the changes it sent.
  std::function<void()> whileInFlight;
  bool ended() const {
    return std::any_of(calls.begin(), calls.end(), [](auto& c) { return c.first == 2 || c.first == 3; });
  }
  // One sync to its end: the (code, argument) of the callback that ended it,
  // (-1, 0) when it did not start, (0, 0) when it did not end.
  std::pair<int, int> sync() {
    calls.clear();
    if (!recordpoisyncml_sync(store)) return {-1, 0};
    if (!jvm.waitFor([&] { return ended(); }, 20000)) return {0, 0};
    for (auto& c : calls)
      if (c.first == 2 || c.first == 3) return c;
    return {0, 0};
  }
  // Syncs until a run finishes; the number of runs it took (0: never).
  int settle(int most = 4) {
    for (int i = 1; i <= most; ++i)
      if (sync().first == 2) return i;
    return 0;
  }
  int add(const std::string& name) { return recordpoiadddata_sync(store, poiJson(name).c_str(), 0); }
  std::string serverAdd(const std::string& name) {
    const std::string r = server.command("add " + itemJson(name));
    return r.rfind("ok ", 0) == 0 ? r.substr(3) : std::string();
  }
  // The server GUID of the record with that name, or "".
  std::string guidOf(const std::string& name) {
    cJSON* root = cJSON_Parse(server.command("dump").c_str());
    std::string guid;
    cJSON* e = nullptr;
    cJSON_ArrayForEach(e, cJSON_GetObjectItemCaseSensitive(root, "records")) {
      const cJSON* data = cJSON_GetObjectItemCaseSensitive(e, "data");
      if (cJSON_IsString(data) && std::string(data->valuestring).find("\"" + name + "\"") != std::string::npos)
        guid = cJSON_GetObjectItemCaseSensitive(e, "guid")->valuestring;
    }
    cJSON_Delete(root);
    return guid;
  }
  // The pid of the local favourite with that name, as text, or "".
  std::string pidOf(const std::string& name) {
    const char* list = recordpoigetdata_sync(store, 1, 0);
    std::string pid;
    cJSON* root = cJSON_Parse(list ? list : "{}");
    cJSON* e = nullptr;
    cJSON_ArrayForEach(e, cJSON_GetObjectItemCaseSensitive(root, "pois")) {
      if (std::string(cJSON_GetObjectItemCaseSensitive(e, "name")->valuestring) == name)
        pid = cJSON_GetObjectItemCaseSensitive(e, "pid")->valuestring;
    }
    cJSON_Delete(root);
    return pid;
  }
  std::vector<std::string> localNames() {
    const char* list = recordpoigetdata_sync(store, 1, 0);
    return list ? namesOf(list, "pois", false) : std::vector<std::string>{};
  }
  std::vector<std::string> serverNames() { return namesOf(server.command("dump"), "records", true); }
  // Both sides hold the same favourites, each once.
  void expectSame(std::vector<std::string> want, const std::string& what = "") {
    std::sort(want.begin(), want.end());
    EXPECT_EQ(joined(localNames()), joined(want)) << "client " << what;
    EXPECT_EQ(joined(serverNames()), joined(want)) << "server " << what;
  }
};

}  // namespace syncfix
