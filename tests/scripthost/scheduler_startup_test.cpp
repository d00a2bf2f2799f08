// Scheduler start-up over each package state, on fresh roots.
#include <gtest/gtest.h>

#include "scripthost/script_callbacks.h"
#include "tests/scripthost/scripthost_support.h"

using namespace sht;

namespace {

// Same layout as the first four bytes of the "version" file: 4, 7, then the third number in two
// bytes. The tests compare it as 470.
uint8_t kApp470[4] = {4, 7, 0, 0};

std::string fileBytes(const std::string& rel) { return qtest::readFile(qtest::Jvm::get().root(0) / rel); }
void write0(const std::string& rel, const std::string& bytes) { qtest::writeFile(qtest::Jvm::get().root(0) / rel, bytes); }
// Four bytes, lowest first, so u32(2) is 02 00 00 00. The braces build the string from a list of
// characters, which keeps the zero bytes; a C string would end at the first one.
std::string u32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// Eight bytes: two single-byte numbers, the third number in two bytes with the lowest first, and
// four zeros. versionFile(4, 6, 9) gives 04 06 09 00 00 00 00 00.
std::string versionFile(int a, int b, int n) { return std::string{char(a), char(b), char(n), char(n >> 8)} + std::string(4, '\0'); }

class SchedulerStartup : public SchedulerTest {};

// Walks the whole handshake. Init finds no installation and sends 111, the application asks for
// the unpacking and then reports it finished, and 112 announces that the scripts are running.
TEST_F(SchedulerStartup, FirstInstallAsksForUnpackingThenStartsTheScripts) {
  placePackage("lua.zip");
  // The arguments are screen density, application version, application id and wipe kind. Density 9
  // reaches the scripts as dpi 3.0 with device type 1, and id 7 arrives as 0, whereas the next
  // test's id 2 is kept.
  Scheduler4WebNativeInit(9, kApp470, 7, 0);
  ASSERT_EQ(app.codes(), (std::vector<unsigned>{111}));
  EXPECT_EQ(app.events[0].argument, 1);

  SchedulerUnZipLuaFile(1);
  // A package is deleted once it has been unpacked; the tests with damaged packages show that it
  // stays after a failure.
  EXPECT_FALSE(exists0("lua.zip"));
  EXPECT_TRUE(exists0("lua/start.lua"));
  SchedulerUnZipLuaFinished();
  ASSERT_EQ(app.codes(), (std::vector<unsigned>{111, 112}));
  EXPECT_EQ(app.events[1].argument, 1);
  // The start counter stands at 2 after a fresh installation; the next test begins from this value
  // and ends at 3.
  EXPECT_EQ(fileBytes("needcopyfiles"), u32(2));

  EXPECT_EQ(eval(L(), "return orvax.startcount"), "1");
  EXPECT_EQ(eval(L(), "return orvax.moduledata.moduledata_get('framework','dpi')"), "3.0");
  EXPECT_EQ(eval(L(), "return orvax.moduledata.moduledata_get('framework','devicetype')"), "1");
  EXPECT_EQ(eval(L(), "return orvax.moduledata.moduledata_get('framework','appid')"), "0");
  // The callback reaches the scripts as an id that calls back only it.
  const std::string fn = eval(L(), "return orvax.moduledata.moduledata_get('framework','pfunction')");
  const std::string user = eval(L(), "return orvax.moduledata.moduledata_get('framework','puser')");
  ASSERT_NE(fn, "nil");
  // The value fits in 32 bits, and the next line checks that it is not the function's address, so
  // scripts hold an id and not a pointer.
  EXPECT_LT(std::stoull(fn), 1ull << 32);
  EXPECT_NE(std::stoull(fn), reinterpret_cast<uintptr_t>(&AppRecorder::onEvent));
  EXPECT_EQ(ScriptCallbackInvoke(std::stoul(fn), std::stoul(user), 900, 5, "hi"), 1);
  ASSERT_EQ(app.events.back().code, 900u);
  EXPECT_EQ(app.events.back().text, "hi");
  // An id that was not handed out calls nothing and returns 0. The line below passes the user id
  // in the function's place and also gets 0, so the two kinds of id are not interchangeable.
  EXPECT_EQ(ScriptCallbackInvoke(std::stoul(fn) + 1000, 0, 901, 0, nullptr), 0);
  EXPECT_EQ(ScriptCallbackInvoke(std::stoul(user), 0, 901, 0, nullptr), 0);
}

TEST_F(SchedulerStartup, UnchangedVersionCompletesAtOnceAndCountsStarts) {
  installScripts();
  write0("needcopyfiles", u32(2));
  write0("version", versionFile(4, 7, 0));
  Scheduler4WebNativeInit(4, kApp470, 2, 0);
  // With equal versions there is no 111: event 174 comes first, then 112 with argument 2, where a
  // fresh installation or an upgrade gives 1.
  ASSERT_EQ(app.codes(), (std::vector<unsigned>{174, 112}));
  EXPECT_EQ(app.events[0].argument, 0);
  EXPECT_EQ(app.events[1].argument, 2);
  EXPECT_EQ(fileBytes("needcopyfiles"), u32(3));
  EXPECT_EQ(eval(L(), "return orvax.moduledata.moduledata_get('framework','dpi')"), "2.0");
  EXPECT_EQ(eval(L(), "return orvax.moduledata.moduledata_get('framework','devicetype')"), "0");
  EXPECT_EQ(eval(L(), "return orvax.moduledata.moduledata_get('framework','appid')"), "2");
  EXPECT_EQ(SchedulerGetScreenDensity(), 4);
}

// The backup is made during Init, before the new package is unpacked, and merged back when the
// unpacking is reported finished. Swapping these steps would lose the user's settings.
TEST_F(SchedulerStartup, UpgradeBacksUpTheConfigurationAndMergesIt) {
  installScripts();
  write0("needcopyfiles", u32(5));
  write0("version", versionFile(4, 6, 9));
  // Two words, one for each web-resource package, both marked as unpacked. The upgrade removes the
  // file, so neither counts as unpacked any more.
  write0("unzipfile", u32(1) + u32(1));
  write0("config/frameworkcfg.cfg", "return { username = 'kept', mapscale = 9 }");
  // This file lies outside config but is saved as well, under config_backup/api.
  write0("lua/quilmarshop/audiodata", "voice bytes");
  Scheduler4WebNativeInit(1, kApp470, 0, 0);
  ASSERT_EQ(app.codes(), (std::vector<unsigned>{111}));
  EXPECT_EQ(app.events[0].argument, 1);  // 469 is below 470
  EXPECT_FALSE(exists0("unzipfile"));
  // The folder is moved, not copied: config is gone while its content is found in config_backup.
  EXPECT_FALSE(exists0("config"));
  EXPECT_EQ(fileBytes("config_backup/frameworkcfg.cfg"), "return { username = 'kept', mapscale = 9 }");
  EXPECT_EQ(fileBytes("config_backup/api/audiodata"), "voice bytes");

  placePackage("lua.lz");
  SchedulerUnZipLuaFile(2);
  EXPECT_FALSE(exists0("lua.lz"));
  SchedulerUnZipLuaFinished();
  ASSERT_EQ(app.codes(), (std::vector<unsigned>{111, 112}));
  EXPECT_EQ(app.events[1].argument, 1);
  // The upgrade resets the counter from 5 to 2, the same value as after a first installation.
  EXPECT_EQ(fileBytes("needcopyfiles"), u32(2));
  // The merge brought the backed-up values over, and the red icon is set.
  EXPECT_EQ(eval(L(), "return orvax.config.getValue('frameworkcfg','username')"), "kept");
  EXPECT_EQ(eval(L(), "return orvax.config.getValue('frameworkcfg','showredicon')"), "1");
  EXPECT_EQ(eval(L(), "return orvax.together.redicon"), "true");
}

TEST_F(SchedulerStartup, UpgradeFromANewerInstalledVersionAsksForAPartialUnpack) {
  write0("needcopyfiles", u32(1));
  write0("version", versionFile(4, 7, 1));
  Scheduler4WebNativeInit(1, kApp470, 0, 0);
  ASSERT_EQ(app.codes(), (std::vector<unsigned>{111}));
  // The installed 471 is above 470, so the argument is 0; with 469 in the test above it was 1.
  EXPECT_EQ(app.events[0].argument, 0);
}

TEST_F(SchedulerStartup, MissingAndDamagedPackagesAreKeptAndNothingIsUnpacked) {
  Scheduler4WebNativeInit(1, kApp470, 0, 0);
  SchedulerUnZipLuaFile(1);  // no package at all
  SchedulerUnZipLuaFile(2);
  EXPECT_FALSE(exists0("lua"));

  const std::string zip = qtest::readFile(appPackages() / "lua.zip");
  // A zip archive keeps its directory at the end, so the first half alone cannot be opened as one.
  write0("lua.zip", zip.substr(0, zip.size() / 2));
  SchedulerUnZipLuaFile(1);
  EXPECT_TRUE(exists0("lua.zip"));
  EXPECT_FALSE(exists0("lua/start.lua"));

  std::string lz = qtest::readFile(appPackages() / "lua.lz");
  // Cutting seven bytes leaves the end of the package incomplete. It is refused as a whole, stays
  // on disk, and lua/start.lua is not written.
  write0("lua.lz", lz.substr(0, lz.size() - 7));
  SchedulerUnZipLuaFile(2);
  EXPECT_TRUE(exists0("lua.lz"));
  EXPECT_FALSE(exists0("lua/start.lua"));
  // A record whose block bytes run past the next record's head.
  lz[4] = static_cast<char>(lz[4] + 3);
  // The package has its full length again, but the second word of its first record is now 3 too
  // high, so the fault lies in the content and not in the file size.
  write0("lua.lz", lz);
  SchedulerUnZipLuaFile(2);
  EXPECT_TRUE(exists0("lua.lz"));
  SchedulerUnZipLuaFile(7);  // unknown kind
  EXPECT_TRUE(exists0("lua.lz"));
}

TEST_F(SchedulerStartup, PackagesStayInsideTheirFolders) {
  // A folder record stepping out of the application's folder.
  const std::string evil = u32(0) + u32(0) + u32(8) + "../evil/";
  // The bad record follows a complete valid package. Since lua/start.lua is missing afterwards
  // too, the names are checked before the first file is written, not record by record while
  // unpacking.
  write0("lua.lz", qtest::readFile(appPackages() / "lua.lz") + evil);
  SchedulerUnZipLuaFile(2);
  EXPECT_TRUE(exists0("lua.lz"));
  EXPECT_FALSE(exists0("lua/start.lua"));
  // "../evil/" would land beside the root folder, so the check looks in its parent.
  EXPECT_FALSE(std::filesystem::exists(qtest::Jvm::get().root(0).parent_path() / "evil"));
  // A name can also leave the folder through a root prefix instead of "..". The third word, 6, is
  // the length of "fs1:/x".
  write0("lua.lz", u32(0) + u32(0) + u32(6) + "fs1:/x");
  SchedulerUnZipLuaFile(2);
  EXPECT_TRUE(exists0("lua.lz"));

  // A web-resource package holds only its own folder.
  std::filesystem::copy_file(appPackages() / "lua.zip", qtest::Jvm::get().root(0) / "webres-man.zip");
  // The first argument is the package format, 1 for zip and 2 for lz; the second picks the folder,
  // 1 for webres-man and 2 for webres-woman. This archive holds lua/ under a webres-man name, so
  // nothing is unpacked.
  SchedulerUnZipWebresFile(1, 1);
  EXPECT_FALSE(exists0("lua"));
  // Even the sibling folder is foreign here: the records name webres-woman while webres-man was
  // asked for.
  std::filesystem::copy_file(appPackages() / "webres-woman.lz", qtest::Jvm::get().root(0) / "webres-man.lz");
  SchedulerUnZipWebresFile(2, 1);
  EXPECT_FALSE(exists0("webres-woman"));
}

TEST_F(SchedulerStartup, WipeKindOneEmptiesTheRootsAndKeepsThem) {
  write0("a/b/c.txt", "x");
  write0("top.txt", "x");
  qtest::writeFile(qtest::Jvm::get().root(4) / "d/e.txt", "x");
  qtest::writeFile(qtest::Jvm::get().root(2) / "webcache/w.txt", "x");
  qtest::writeFile(qtest::Jvm::get().root(2) / "keep.txt", "x");
  // The last argument, 1, asks for the wipe. Roots 0 and 4 are emptied but stay as folders, while
  // root 2 loses just its webcache folder.
  Scheduler4WebNativeInit(1, kApp470, 0, 1);
  EXPECT_TRUE(std::filesystem::is_directory(qtest::Jvm::get().root(0)));
  EXPECT_FALSE(exists0("a"));
  EXPECT_FALSE(exists0("top.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(qtest::Jvm::get().root(4)));
  EXPECT_TRUE(std::filesystem::is_empty(qtest::Jvm::get().root(4)));
  EXPECT_FALSE(std::filesystem::exists(qtest::Jvm::get().root(2) / "webcache"));
  EXPECT_TRUE(std::filesystem::exists(qtest::Jvm::get().root(2) / "keep.txt"));
  // The wipe also leaves no version record behind, so Init goes on as for a first installation and
  // asks for unpacking.
  EXPECT_EQ(app.codes(), (std::vector<unsigned>{111}));
}

TEST_F(SchedulerStartup, WebResourcesUnpackRecordAndRestartTheScripts) {
  installScripts();
  write0("needcopyfiles", u32(1));
  write0("version", versionFile(4, 7, 0));
  Scheduler4WebNativeInit(1, kApp470, 0, 0);
  placePackage("webres-man.zip");
  placePackage("webres-woman.lz");
  SchedulerUnZipWebresFile(1, 1);
  EXPECT_TRUE(exists0("webres-man/index.html"));
  EXPECT_TRUE(exists0("webres-man.zip"));  // packages stay
  ox::lua_State* before = L();
  SchedulerUnZipWebresFinished(1);
  // The first word stands for webres-man, the second for webres-woman. Finishing the second
  // package later sets its own word and keeps the first.
  EXPECT_EQ(fileBytes("unzipfile"), u32(1) + u32(0));
  ASSERT_EQ(app.events.back().code, 177u);
  EXPECT_EQ(app.events.back().argument, 1);
  EXPECT_NE(L(), nullptr);
  EXPECT_EQ(eval(L(), "dofile('lua/settingconfig.lua') return orvax.settingconfig.get_usergender()"), "1");
  EXPECT_EQ(eval(L(), "return orvax.moduledata.moduledata_get('framework','dpi')"), "1.0");
  (void)before;

  SchedulerUnZipWebresFile(2, 2);
  EXPECT_TRUE(exists0("webres-woman/index.html"));
  SchedulerUnZipWebresFinished(2);
  EXPECT_EQ(fileBytes("unzipfile"), u32(1) + u32(1));
  // Cleared so that the list below holds just what the gender change itself sends.
  app.events.clear();
  SchedulerGenderChange(2);
  ASSERT_EQ(app.codes(), (std::vector<unsigned>{177}));
  EXPECT_EQ(app.events[0].argument, 2);
  EXPECT_EQ(eval(L(), "dofile('lua/settingconfig.lua') return orvax.settingconfig.get_usergender()"), "2");

  // A short "unzipfile" is read as far as it goes and written back whole.
  write0("unzipfile", "\x01");
  // The single byte 01 reads as a first word of 1 and a second of 0. Finishing package 2 sets the
  // second word, and all eight bytes are written.
  SchedulerUnZipWebresFinished(2);
  EXPECT_EQ(fileBytes("unzipfile"), u32(1) + u32(1));
  SchedulerRemoveWebres(1);  // plenty of free space here: nothing removed
  EXPECT_TRUE(exists0("webres-woman/index.html"));
}

TEST_F(SchedulerStartup, DynamicPagesUnpackOnlyWhenComplete) {
  installScripts();
  // The package itself is intact; what is missing is the "ok" file beside it, and without that the
  // package is deleted instead of unpacked.
  write0("dynamicpage/webres-man.lz", qtest::readFile(appPackages() / "webres-man.lz"));
  SchedulerUnZipDynamicPageFile(2);  // no marker: the incomplete download is dropped
  EXPECT_FALSE(exists0("dynamicpage/webres-man.lz"));
  EXPECT_FALSE(exists0("webres-man"));

  write0("dynamicpage/webres-man.zip", qtest::readFile(appPackages() / "webres-man.zip"));
  // The marker counts by being there; it is empty.
  write0("dynamicpage/ok", "");
  SchedulerUnZipDynamicPageFile(1);
  EXPECT_TRUE(exists0("webres-man/about.txt"));
  EXPECT_FALSE(exists0("dynamicpage/webres-man.zip"));
  // The marker goes together with the package, so a later download needs a new one before it can
  // be unpacked.
  EXPECT_FALSE(exists0("dynamicpage/ok"));
}

}  // namespace

namespace {

TEST_F(SchedulerStartup, ModuleDataAndTheWebLibraryTable) {
  installScripts();
  SchedulerHasPaymentApp(true);
  // The flag reaches the scripts as 1 or 0 and not as a Lua boolean; in Lua the number 0 counts as
  // true, so scripts have to compare the value.
  EXPECT_EQ(eval(L(), "return orvax.moduledata.moduledata_get('framework','HasPaymentApp')"), "1");
  SchedulerHasPaymentApp(false);
  EXPECT_EQ(eval(L(), "return orvax.moduledata.moduledata_get('framework','HasPaymentApp')"), "0");
  // Eight words: the library, then its operations in a fixed order.
  auto* table = static_cast<void**>(SchedulerGetWebLib());
  ASSERT_NE(table, nullptr);
  // The size check rules out padding and extra members, so the struct can be read as an array of
  // pointers. Index 0 is the library, and the lines below pin an early, a middle and the last
  // operation; reordering members would break callers that go by position.
  EXPECT_EQ(sizeof(OrvaxWebLibApi), 8 * sizeof(void*));
  EXPECT_EQ(table[1], reinterpret_cast<void*>(&OrvaxWebLibSetMsgFunName));
  EXPECT_EQ(table[3], reinterpret_cast<void*>(&OrvaxWebLibLuaDoString));
  EXPECT_EQ(table[7], reinterpret_cast<void*>(&OrvaxWebLibCleanWebViewQueue));
  EXPECT_EQ(getImageDensity(), SchedulerGetScreenDensity());
}

}  // namespace
