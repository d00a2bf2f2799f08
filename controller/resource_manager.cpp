/*
 * Caches pictures and texts from the resource packages and shares them by use count. A request
 * looks its key up in the manager's list; on a miss it loads the resource, puts it in a new node
 * and hands out the address of the record inside that node. The caller gives the same address back
 * to the matching Destory function, and the last use unlinks and frees the node. The manager
 * itself is a counted singleton, so each MNCResourceMgr_Instance needs its own
 * MNCResourceMgr_Destory; the last one frees whatever the lists still hold.
 */
#include "controller/resource_manager.h"

#include <cairo.h>
#include <stdlib.h>
#include <string.h>

#include "controller/mnc_common.h"
#include "controller/resource_update.h"
#include "glpainter/argb_pixels.h"
#include "platform/ov_debug.h"
#include "scripthost/script_gateway.h"

namespace {

constexpr const char* kLogicPackage = "res/logic/logic.rs";
constexpr const char* kThemePackage = "res/logic/theme/theme.rs";

MNCResourceMgr* gInstance = nullptr;

MNCResNode* sFindKey(MNCResNode* head, uint16_t key) {
  for (MNCResNode* n = head; n; n = n->next)
    if (n->key == key) return n;
  return nullptr;
}

MNCResNode* sNewNode(MNCResNode** head, uint16_t key) {
  auto* node = static_cast<MNCResNode*>(ov_calloc(1, sizeof(MNCResNode)));
  if (!node) return nullptr;
  node->key = key;
  node->uses = 1;
  // Cached requests return this pointer, while first requests return a member such as
  // &record.texture. sGiveBack compares addresses, so a member handed out must begin where the
  // record begins.
  node->item = &node->record;
  node->next = *head;
  *head = node;
  return node;
}

// Fills a texture item from an image; false when the image is empty or GL refuses.
bool sMakeTexture(MNCResTexture* item, ov_img* image) {
  uint16_t width = ov_imggetwidth(image), height = ov_imggetheight(image);
  if (width == 0 || height == 0) return false;
  uint8_t* rgba = glptImageRgba(image, width, height);
  if (!rgba) return false;
  // The texture's sides come from MNCCommon_GetMinPow2n and can differ from the picture's, so the
  // item keeps the picture's own width and height.
  GLTexture* texture = gltexCreate(nullptr, static_cast<int32_t>(MNCCommon_GetMinPow2n(width)),
                                   static_cast<int32_t>(MNCCommon_GetMinPow2n(height)));
  if (texture) gltexLoad(texture, rgba, 0, 0, width, height);
  ov_free(rgba);
  if (!texture) return false;
  item->texture = texture;
  item->width = width;
  item->height = height;
  return true;
}

// Gives back one use of the node handing out item; at no uses left unlinks and releases it.
void sGiveBack(MNCResNode** head, const void* item, void (*release)(MNCResNode*)) {
  if (!item) return;
  // link points at the pointer leading to the node, so unlinking the first node needs no special
  // case. An item that is not in the list changes nothing.
  for (MNCResNode** link = head; *link; link = &(*link)->next) {
    MNCResNode* node = *link;
    if (node->item != item) continue;
    if (--node->uses <= 0) {
      *link = node->next;
      release(node);
    }
    return;
  }
}

void sDelList(MNCResNode** head, void (*release)(MNCResNode*)) {
  while (*head) {
    MNCResNode* node = *head;
    *head = node->next;
    release(node);
  }
}

// The resource update keeps its state in the update slots; nothing is held there yet.
}  // namespace

extern "C" {

MNCResourceMgr* MNCResourceMgr_Instance(void) {
  if (!gInstance) {
    gInstance = static_cast<MNCResourceMgr*>(ov_calloc(1, sizeof(MNCResourceMgr)));
    if (!gInstance) return nullptr;
  }
  ++gInstance->references;
  return gInstance;
}

void MNCResourceMgr_Destory(MNCResourceMgr* manager) {
  if (!manager) return;
  MNCResourceMgr_ResDestory(manager);
  if (manager != gInstance) return;  // a stale pointer: the singleton is gone already
  // Two MNCResourceMgr_Instance calls leave references at 2, so the first call here stops at 1 and
  // the second one frees.
  if (--manager->references > 0) return;
  sMNCResourceMgr_DelAllListData(manager);
  MNCResourceMgr_CloseResourceReader(manager);
  ov_free(manager);
  gInstance = nullptr;
}

MNCResTexture* MNCResourceMgr_CreateGLTexture(MNCResourceMgr* manager, uint16_t id) {
  if (!manager) return nullptr;
  if (MNCResNode* cached = sFindKey(manager->textures, id)) {
    ++cached->uses;
    return static_cast<MNCResTexture*>(cached->item);
  }
  // The package opens at the first miss and stays open for later textures and texts. A failed load
  // caches nothing, so the next request for the id tries again.
  if (!manager->logicReader) manager->logicReader = UniversalTool_ResourceOpen(kLogicPackage);
  ov_img* image = manager->logicReader ? UniversalTool_ResourceImage(manager->logicReader, id) : nullptr;
  if (!image) return nullptr;
  MNCResTexture item{};
  bool made = sMakeTexture(&item, image);
  ov_imgdestroy(image);
  if (!made) return nullptr;
  MNCResNode* node = sNewNode(&manager->textures, id);
  if (!node) {
    gltexDestroy(item.texture);
    return nullptr;
  }
  node->record.texture = item;
  return &node->record.texture;
}

MNCResTexture* MNCResourceMgr_CreateThemeRes(MNCResourceMgr* manager, uint16_t themeId) {
  if (!manager) return nullptr;
  uint16_t key = MNCResourceMgr_GetNewID(themeId);
  if (MNCResNode* cached = sFindKey(manager->textures, key)) {
    ++cached->uses;
    return static_cast<MNCResTexture*>(cached->item);
  }
  ResourcePackage* package = UniversalTool_ResourceOpen(kThemePackage);
  if (!package) {
    MNCResourceMgr_UdpReportResError();
    return nullptr;
  }
  ov_img* image = UniversalTool_ResourceImage(package, key);
  char* a = UniversalTool_ResourceStr(package, key + 10);
  char* b = UniversalTool_ResourceStr(package, key + 20);
  // The picture and both texts are used after the package closes and are freed one by one below,
  // so they do not belong to it.
  UniversalTool_ResourceClose(package);
  MNCResTexture item{};
  // The texture is made last, only with the picture and both texts at hand, so the failure path
  // has no texture to destroy.
  bool made = image && a && b && sMakeTexture(&item, image);
  if (made) {
    item.valueA = static_cast<int16_t>(ov_strtoi(a, nullptr, 10));
    item.valueB = static_cast<int16_t>(ov_strtoi(b, nullptr, 10));
  }
  if (image) ov_imgdestroy(image);
  ov_free(a);
  ov_free(b);
  if (!made) {
    MNCResourceMgr_UdpReportResError();
    return nullptr;
  }
  MNCResNode* node = sNewNode(&manager->textures, key);
  if (!node) {
    gltexDestroy(item.texture);
    return nullptr;
  }
  node->record.texture = item;
  return &node->record.texture;
}

// Null means no manager or no memory; a text that cannot be read still gives an item, with a null
// pointer in it. MNCResourceMgr_DestoryWStr takes that item's address, not the text.
ov_wchar** MNCResourceMgr_CreateWStr(MNCResourceMgr* manager, uint16_t id) {
  if (!manager) return nullptr;
  if (MNCResNode* cached = sFindKey(manager->texts, id)) {
    ++cached->uses;
    return static_cast<ov_wchar**>(cached->item);
  }
  // Only a texture request opens the reader; before that the item holds no text.
  ov_wchar* text = manager->logicReader ? UniversalTool_ResourceWstr(manager->logicReader, id) : nullptr;
  MNCResNode* node = sNewNode(&manager->texts, id);
  if (!node) {
    ov_free(text);
    return nullptr;
  }
  node->record.text = text;
  return &node->record.text;
}

void sMNCResourceMgr_DelGLTextureItem(MNCResNode* node) {
  if (!node) return;
  if (node->record.texture.texture) gltexDestroy(node->record.texture.texture);
  ov_free(node);
}

// cairo_surface_destroy drops one reference, so a surface that is still referenced elsewhere
// outlives the node.
void sMNCResourceMgr_DelCairoSurfaceItem(MNCResNode* node) {
  if (!node) return;
  if (node->record.surface) cairo_surface_destroy(static_cast<cairo_surface_t*>(node->record.surface));
  ov_free(node);
}

void sMNCResourceMgr_DelImageItem(MNCResNode* node) {
  if (!node) return;
  if (node->record.image) ov_imgdestroy(node->record.image);
  ov_free(node);
}

void sMNCResourceMgr_DelWStrItem(MNCResNode* node) {
  if (!node) return;
  ov_free(node->record.text);
  ov_free(node);
}

void MNCResourceMgr_DestoryGLTexture(MNCResourceMgr* manager, MNCResTexture* item) {
  if (manager) sGiveBack(&manager->textures, item, sMNCResourceMgr_DelGLTextureItem);
}

void MNCResourceMgr_DestoryCairoSurface(MNCResourceMgr* manager, void* item) {
  if (manager) sGiveBack(&manager->surfaces, item, sMNCResourceMgr_DelCairoSurfaceItem);
}

void MNCResourceMgr_DestoryImage(MNCResourceMgr* manager, void* item) {
  if (manager) sGiveBack(&manager->images, item, sMNCResourceMgr_DelImageItem);
}

void MNCResourceMgr_DestoryWStr(MNCResourceMgr* manager, ov_wchar** item) {
  if (manager) sGiveBack(&manager->texts, item, sMNCResourceMgr_DelWStrItem);
}

// Frees items whatever their uses, so pointers that callers still hold are dead afterwards. Each
// list needs its own release function, because each reads a different member of the record.
void sMNCResourceMgr_DelAllListData(MNCResourceMgr* manager) {
  if (!manager) return;
  sDelList(&manager->images, sMNCResourceMgr_DelImageItem);
  sDelList(&manager->textures, sMNCResourceMgr_DelGLTextureItem);
  sDelList(&manager->surfaces, sMNCResourceMgr_DelCairoSurfaceItem);
  sDelList(&manager->texts, sMNCResourceMgr_DelWStrItem);
}

// After this, texts not yet cached come back empty until a texture request opens the package
// again. The result is always null.
void* MNCResourceMgr_CloseResourceReader(MNCResourceMgr* manager) {
  if (manager && manager->logicReader) {
    UniversalTool_ResourceClose(manager->logicReader);
    manager->logicReader = nullptr;
  }
  return nullptr;
}

uint16_t MNCResourceMgr_GetNewID(uint16_t) { return 0; }

int MNCResourceMgr_UdpReportResError(void) { return ScriptGateway_ReportResourceError(); }

}  // extern "C"
