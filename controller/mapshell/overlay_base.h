// What the marker and the graphics overlay share: creation and registration
// of the overlay's control, the status byte, removal by id and the textures
// that removed items leave for the GL thread.
#pragma once
#include "controller/mapshell/map_overlay.h"

namespace mapshell {

struct OverlayKind {
  MapControlHandler handler;
  uint8_t drawOrder;
  int32_t (*idOf)(void* item);
  // Frees the item's own memory; its texture goes to retire (null: freed at once).
  void (*freeItem)(MapOverLay* overlay, void* item);
};

MapControl* controlCreate(void* owner, uint32_t id, uint32_t layer, const OverlayKind& kind);
MapOverLay* overlayCreate(_MapNaviCtrl* handle, const OverlayKind& kind);
uint8_t overlaySetStatus(MapOverLay* overlay, uint8_t status);
// 1 when removed or not found; 0 for an empty list or a node that cannot be unlinked.
int overlayRemove(MapOverLay* overlay, int32_t id, const OverlayKind& kind);
int overlayRemoveAll(MapOverLay* overlay, const OverlayKind& kind);
void* overlayFind(MapOverLay* overlay, int32_t id, const OverlayKind& kind);
// Textures leave on the GL thread: a removed item's texture waits for the next GL message.
void overlayRetire(MapOverLay* overlay, GLTexture* texture);
void overlayFreeRetired(MapOverLay* overlay);
// Asks the map for an update (kind 2) or a frame (kind 1) of the overlay's control.
int overlayRequest(MapOverLay* overlay, uint32_t kind);
// Frees everything without the map (which is gone); textures are destroyed at once.
void overlayRelease(MapOverLay* overlay, const OverlayKind& kind);

}  // namespace mapshell
