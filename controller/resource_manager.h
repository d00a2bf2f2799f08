// The controller's one shared cache of textures, theme textures, wide texts,
// cairo surfaces and images from its resource packages, with use counts so that
// modules asking for the same item share one copy. A process-wide singleton
// with a reference count; the module manager takes it and gives it back.
//
// Textures are GL objects: take them in a module's GL initialisation and give
// them back in its GL finalisation, on the GL thread.
#pragma once
#include <stdint.h>

#include "controller/mnc_types.h"
#include "glpainter/gl_objects.h"
#include "platform/graphics/ov_graphics.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/universal_tool_resource.h"

#ifdef __cplusplus
extern "C" {
#endif

// A texture item: the texture is the next power of two of each side, the image in its top-left corner.
typedef struct MNCResTexture {
  GLTexture* texture;
  uint16_t width;
  uint16_t height;
  int16_t valueA;  // theme textures only
  int16_t valueB;
} MNCResTexture;

typedef struct MNCResNode {
  void* item;  // what the create call handed out
  uint16_t key;
  int16_t uses;
  union {
    MNCResTexture texture;
    ov_wchar* text;
    void* surface;  // cairo_surface_t
    ov_img* image;
  } record;
  struct MNCResNode* next;
} MNCResNode;

typedef struct MNCResourceMgr {
  int16_t references;
  MNCResNode* images;
  MNCResNode* surfaces;
  MNCResNode* textures;  // logic and theme textures
  MNCResNode* texts;
  ResourcePackage* logicReader;  // "res/logic/logic.rs", opened on the first texture request
  MNCWord updateSlots[6][12];    // resource update state
} MNCResourceMgr;

MNCResourceMgr* MNCResourceMgr_Instance(void);
void MNCResourceMgr_Destory(MNCResourceMgr* manager);
MNCResTexture* MNCResourceMgr_CreateGLTexture(MNCResourceMgr* manager, uint16_t id);
MNCResTexture* MNCResourceMgr_CreateThemeRes(MNCResourceMgr* manager, uint16_t themeId);
ov_wchar** MNCResourceMgr_CreateWStr(MNCResourceMgr* manager, uint16_t id);
void MNCResourceMgr_DestoryGLTexture(MNCResourceMgr* manager, MNCResTexture* item);
void MNCResourceMgr_DestoryCairoSurface(MNCResourceMgr* manager, void* item);
void MNCResourceMgr_DestoryImage(MNCResourceMgr* manager, void* item);
void MNCResourceMgr_DestoryWStr(MNCResourceMgr* manager, ov_wchar** item);
void sMNCResourceMgr_DelGLTextureItem(MNCResNode* node);
void sMNCResourceMgr_DelCairoSurfaceItem(MNCResNode* node);
void sMNCResourceMgr_DelImageItem(MNCResNode* node);
void sMNCResourceMgr_DelWStrItem(MNCResNode* node);
void sMNCResourceMgr_DelAllListData(MNCResourceMgr* manager);
void* MNCResourceMgr_CloseResourceReader(MNCResourceMgr* manager);
uint16_t MNCResourceMgr_GetNewID(uint16_t themeId);
int MNCResourceMgr_UdpReportResError(void);

#ifdef __cplusplus
}
#endif
