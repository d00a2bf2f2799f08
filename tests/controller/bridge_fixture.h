// The bridges' tests: the scheduler's real script state with the sample
// app's scripts installed in fs0, and module data read back from them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/controller/map_module_fixture.h"
#include "controller/script_snippet.h"
#include "platform/ov_stdlib.h"
#include "scripthost/scheduler.h"
#include "scripthost/script_text.h"
#include "tests/support/jvm_environment.h"

namespace bridgetest {

class BridgeTest : public testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    mmfix::installScripts({"moduledata.lua", "friend.lua", "voxmerlemgr.lua", "poi_favorites.lua", "commfunc.lua",
                           "framework.lua", "settingconfig.lua"});
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
  }
  void TearDown() override { Scheduler4WebNativeDestroy(); }

  // The script's text result ("<null>" for none).
  static std::string text(const std::string& script) {
    char* t = MNCScript_RunText(script.c_str());
    std::string out = t ? t : "<null>";
    ov_free(t);
    return out;
  }
  // A module data value the sample scripts kept ("<null>" for none).
  static std::string kept(const char* group, const char* key) {
    return text(std::string("require'lua/moduledata'; return orvax.moduledata.moduledata_get('") + group + "','" + key +
                "')");
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
};

}  // namespace bridgetest
