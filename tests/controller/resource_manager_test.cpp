// The resource manager over the sample app's real logic package, with a real
// GL context: shared items, use counts, texture sizes and the singleton.
#include "controller/resource_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"
#include "tools/rspack/rs_writer.h"

namespace {

// Checks the reference-counted caches of the resource manager by creating and releasing textures,
// wide texts and theme items. The fixture copies a logic package into the test root, then takes
// one reference to the singleton. Tests reach items through that reference and read use counts
// straight from the manager's linked lists, where 0 means the item is not listed. Teardown gives
// back whatever references remain, so the next test starts with empty caches.
int sUses(MNCResNode* list, const void* item) {
  for (MNCResNode* n = list; n; n = n->next)
    if (n->item == item) return n->uses;
  return 0;
}

class ResourceManager : public testing::Test {
 protected:
  void SetUp() override {
    QTEST_ASSERT_GL(gl);
    std::filesystem::path folder = jvm.root(0) / "res" / "logic";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(QUORBEL_BINARY_DIR) / "app" / "res" / "logic" / "logic.rs",
                               folder / "logic.rs", std::filesystem::copy_options::overwrite_existing);
    mgr = MNCResourceMgr_Instance();
    ASSERT_NE(mgr, nullptr);
  }
  void TearDown() override {
    // The count is read before the release because the last release ends the record, and mgr must
    // not be read after it; the break therefore leaves before the loop condition runs again. A
    // setup that stopped early leaves mgr null and skips the loop.
    while (mgr && mgr->references > 0) {
      bool last = mgr->references == 1;
      MNCResourceMgr_Destory(mgr);
      if (last) break;
    }
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  // Lives until the fixture is destroyed, which is after TearDown, so textures released there
  // still have their context.
  qtest::GlContext gl{64, 64};
  MNCResourceMgr* mgr = nullptr;
};

TEST_F(ResourceManager, OneTexturePerIdSharedByUseCount) {
  MNCResTexture* a = MNCResourceMgr_CreateGLTexture(mgr, 3000);
  ASSERT_NE(a, nullptr);
  MNCResTexture* b = MNCResourceMgr_CreateGLTexture(mgr, 3000);
  EXPECT_EQ(a, b);
  EXPECT_EQ(sUses(mgr->textures, a), 2);
  MNCResourceMgr_DestoryGLTexture(mgr, a);
  EXPECT_EQ(sUses(mgr->textures, a), 1);
  EXPECT_NE(a->texture, nullptr);
  MNCResourceMgr_DestoryGLTexture(mgr, b);
  EXPECT_EQ(mgr->textures, nullptr);
  // The list is already empty here and the pointer leads to a plain int, so the release has to
  // look it up by address and must not read it as a texture record.
  int unknown = 0;
  MNCResourceMgr_DestoryGLTexture(mgr, reinterpret_cast<MNCResTexture*>(&unknown));  // changes nothing
}

TEST_F(ResourceManager, TextureSidesArePowersOfTwoWithTheImageSize) {
  struct Case {
    uint16_t id, width, height;
    int32_t textureWidth, textureHeight;
  };
  // The item keeps the image size while the GL texture is rounded up per side: 40 x 40 becomes 64
  // x 64, 24 x 30 becomes 32 x 32, and 32 x 32 stays.
  for (const Case& c : {Case{3000, 40, 40, 64, 64}, Case{3002, 32, 32, 32, 32}, Case{2003, 24, 30, 32, 32}}) {
    MNCResTexture* t = MNCResourceMgr_CreateGLTexture(mgr, c.id);
    ASSERT_NE(t, nullptr) << c.id;
    EXPECT_EQ(t->width, c.width) << c.id;
    EXPECT_EQ(t->height, c.height) << c.id;
    EXPECT_EQ(gltexGetWidth(t->texture), c.textureWidth) << c.id;
    EXPECT_EQ(gltexGetHeight(t->texture), c.textureHeight) << c.id;
    EXPECT_NE(gltexGetTexture(t->texture), 0u);
    MNCResourceMgr_DestoryGLTexture(mgr, t);
  }
}

TEST_F(ResourceManager, MissingImagesCacheNothing) {
  EXPECT_EQ(MNCResourceMgr_CreateGLTexture(mgr, 2032), nullptr);  // a text, not an image
  EXPECT_EQ(MNCResourceMgr_CreateGLTexture(mgr, 9999), nullptr);
  EXPECT_EQ(mgr->textures, nullptr);
  EXPECT_EQ(MNCResourceMgr_CreateGLTexture(nullptr, 3000), nullptr);
}

TEST_F(ResourceManager, WideTextsNeedTheReaderATextureOpened) {
  // The handle is valid although the text behind it is null, so callers must check both levels.
  // Releasing it lets the later request for 2032 start a new entry instead of sharing this one.
  ov_wchar** early = MNCResourceMgr_CreateWStr(mgr, 2032);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(*early, nullptr);
  MNCResourceMgr_DestoryWStr(mgr, early);

  MNCResTexture* t = MNCResourceMgr_CreateGLTexture(mgr, 3001);
  ASSERT_NE(t, nullptr);
  ov_wchar** title = MNCResourceMgr_CreateWStr(mgr, 2032);
  ASSERT_NE(*title, nullptr);
  const char16_t expected[] = u"My location";
  // The bound is 12, the 11 characters and the terminating zero, so the terminator is compared
  // too.
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) EXPECT_EQ((*title)[i], expected[i]) << i;
  EXPECT_EQ(MNCResourceMgr_CreateWStr(mgr, 2032), title);
  EXPECT_EQ(sUses(mgr->texts, title), 2);

  // Closing the package keeps what was read.
  EXPECT_EQ(MNCResourceMgr_CloseResourceReader(mgr), nullptr);
  EXPECT_EQ(mgr->logicReader, nullptr);
  EXPECT_NE(*title, nullptr);
  MNCResourceMgr_DestoryWStr(mgr, title);
  MNCResourceMgr_DestoryWStr(mgr, title);
  MNCResourceMgr_DestoryGLTexture(mgr, t);
}

TEST_F(ResourceManager, TheSingletonLivesUntilTheLastReference) {
  MNCResourceMgr* again = MNCResourceMgr_Instance();
  EXPECT_EQ(again, mgr);
  EXPECT_EQ(mgr->references, 2);
  MNCResTexture* t = MNCResourceMgr_CreateGLTexture(mgr, 3000);
  ASSERT_NE(t, nullptr);
  MNCResourceMgr_Destory(again);
  EXPECT_EQ(mgr->references, 1);
  EXPECT_EQ(mgr->textures->item, t);  // caches survive
  // The texture t was never released by the test, so this call frees it with the manager. Both t
  // and the old mgr are dangling until the next line, which also gives TearDown a live record.
  MNCResourceMgr_Destory(mgr);        // releases every item, whatever its count
  mgr = MNCResourceMgr_Instance();    // a fresh record
  EXPECT_EQ(mgr->textures, nullptr);
  EXPECT_EQ(mgr->references, 1);
}

TEST_F(ResourceManager, ThemeRequestsShareOneEntryKeyedZero) {
  std::filesystem::path folder = jvm.root(0) / "res" / "logic" / "theme";
  std::filesystem::create_directories(folder);
  // Entry 0 is the image, and entries 10 and 20 are numbers stored as text, which come back as
  // valueA 12 and valueB -3. The width of 24 is that of image 2003.
  rspack::PackageWriter w;
  w.add(0, qtest::readFile(std::filesystem::path(QUORBEL_SOURCE_DIR) / "host/app/res/logic/images/2003.png"),
        rspack::Storage::Stored);
  w.add(10, "12", rspack::Storage::Stored);
  w.add(20, "-3", rspack::Storage::Stored);
  ASSERT_TRUE(w.write(folder / "theme.rs"));
  MNCResTexture* a = MNCResourceMgr_CreateThemeRes(mgr, 3);
  ASSERT_NE(a, nullptr);
  // Asking with 7 after 3 returns the same item and raises its count to 2, so the argument does
  // not pick the cache entry.
  EXPECT_EQ(MNCResourceMgr_CreateThemeRes(mgr, 7), a);
  EXPECT_EQ(sUses(mgr->textures, a), 2);
  EXPECT_EQ(a->width, 24);
  EXPECT_EQ(a->valueA, 12);
  EXPECT_EQ(a->valueB, -3);
  MNCResourceMgr_DestoryGLTexture(mgr, a);
  MNCResourceMgr_DestoryGLTexture(mgr, a);
  EXPECT_EQ(mgr->textures, nullptr);
  // The root outlives this test, and the missing-package test relies on there being no theme.rs in
  // it.
  std::filesystem::remove_all(folder);
}

TEST_F(ResourceManager, ThemeRequestsReportAMissingPackage) {
  EXPECT_EQ(MNCResourceMgr_GetNewID(3), 0);
  EXPECT_EQ(MNCResourceMgr_GetNewID(7), 0);
  // The sample app has no theme package: nothing is cached.
  EXPECT_EQ(MNCResourceMgr_CreateThemeRes(mgr, 3), nullptr);
  EXPECT_EQ(mgr->textures, nullptr);
}

}  // namespace
