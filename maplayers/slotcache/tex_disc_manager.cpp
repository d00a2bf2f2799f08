// The texture atlas cell layout that fixes the slot count of a texture memory.
#include "maplayers/slotcache/image_memory.h"
#include "platform/ov_stdlib.h"

namespace {

// Both outputs stay 0 on each early return. A factor of -1 takes the rows from count and adds one:
// width 1024, cell 256, count 10 give 4 per row, 10 / 4 + 1 = 3 rows and 12 cells. Otherwise count
// is ignored: factor 2 gives 16 / 4 = 4 rows and 16 cells.
uint16_t sCells(int32_t width, int32_t cellSize, int32_t count, int32_t factor, uint16_t* perRow, uint16_t* rows) {
  *perRow = 0;
  *rows = 0;
  // 16-bit division; no whole cell leaves the layout empty.
  const uint16_t w = static_cast<uint16_t>(width), c = static_cast<uint16_t>(cellSize);
  if (c == 0 || w / c == 0) return 0;
  const int64_t cpr = w / c;
  const int64_t r = factor == -1 ? count / cpr + 1 : int64_t{factor} * 8 / cpr;
  const int64_t cells = cpr * r;
  // The 64-bit results are checked before they are narrowed, so too large a layout is refused
  // instead of wrapping.
  if (r <= 0 || r > 0xFFFF || cells > 0xFFFF) return 0;
  *perRow = static_cast<uint16_t>(cpr);
  *rows = static_cast<uint16_t>(r);
  return static_cast<uint16_t>(cells);
}

}  // namespace

extern "C" {

TexDiscManager* TexDiscManagerCreate(int32_t width, int32_t cellSize, int32_t count, int32_t factor) {
  auto* m = static_cast<TexDiscManager*>(ov_calloc(1, sizeof(TexDiscManager)));
  if (!m) return nullptr;
  m->atlasWidth = static_cast<uint16_t>(width);
  // An empty layout still yields a manager. Its cellCount of 0 makes read and write refuse each
  // cell before they divide by cellsPerRow.
  m->cellCount = sCells(width, cellSize, count, factor, &m->cellsPerRow, &m->rows);
  return m;
}

void TexDiscManagerDestroy(TexDiscManager* manager) { ov_free(manager); }

// One texture is kept per row: with 4 cells per row, writing cell 5 replaces the entry that cells
// 4 to 7 share. The destroy call frees only the manager, not these textures.
int32_t TexDiscManagerWriteMeshTexture(TexDiscManager* manager, MapOptions*, uint16_t cell, GLTexture* texture) {
  if (!manager || cell >= manager->cellCount) return 0;
  const uint16_t row = cell / manager->cellsPerRow;
  if (row >= TEX_DISC_ATLAS_MAX) return 0;
  manager->atlas[row] = texture;
  return 1;
}

// The point is the cell's place within its row's texture, hence y is 0. With width 1024 and 4 per
// row, cell 6 is in row 1 at x = 2 * 256 = 512.
GLTexture* TexDiscManagerReadMeshTexture(TexDiscManager* manager, MapOptions*, uint16_t cell, _Point* outPoint) {
  if (!manager || cell >= manager->cellCount) return nullptr;
  const uint16_t row = cell / manager->cellsPerRow;
  if (row >= TEX_DISC_ATLAS_MAX) return nullptr;
  if (outPoint) {
    const uint16_t side = manager->atlasWidth / manager->cellsPerRow;
    outPoint->x = static_cast<int16_t>((cell % manager->cellsPerRow) * side);
    outPoint->y = 0;
  }
  return manager->atlas[row];
}

GLTexture* ImageMemoryGetTexFromDisk(ImageMemory* memory, MapOptions* options, uint16_t cell, _Point* outPoint) {
  return memory ? TexDiscManagerReadMeshTexture(memory->manager, options, cell, outPoint) : nullptr;
}

GLTexture* CompressTextureCreate(int32_t width, int32_t height, int32_t kind) {
  return kind == -1 ? gltexCreate4444(width, height) : gltexCreate565(width, height);
}

}  // extern "C"
