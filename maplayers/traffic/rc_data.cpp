// The line buckets of one traffic image.
#include "maplayers/traffic/rc_mesh.h"

namespace {

// Gives the mesh's origin in image pixels: the id becomes a Mercator position, which is then
// placed relative to the image's centre and reference point.
_Point sOrigin(const RCData* d, const RCMesh* mesh) {
  const _Mercator origin = MapConfigVMeshIDToMercator(d->config, mesh->scaleId,
                                                      MapConfigCombineXYToMeshID(mesh->meshIdHigh, mesh->meshIdLow));
  return MapConfigMercatorToPoint(d->config, mesh->scaleId, &d->centre, &d->reference, &origin);
}

}  // namespace

extern "C" {

RCData* RCDataCreate(MapConfig* config, const _Point* reference, const _Mercator* centre,
                     MapCoordinateConvert* converter, uint8_t scaleId, uint16_t width, uint16_t height, int16_t zoom,
                     uint32_t flags) {
  auto* d = static_cast<RCData*>(ov_calloc(1, sizeof(RCData)));
  if (!d) return nullptr;
  d->config = config;
  d->converter = converter;
  // The zeroed allocation leaves the centre or the reference at 0, 0 when the caller passes null.
  if (centre) d->centre = *centre;
  if (reference) d->reference = *reference;
  d->width = width;
  d->height = height;
  d->scaleId = scaleId;
  const MapScale* s = MapConfigScale(config, scaleId);
  d->level = s ? s->level : 0;
  d->zoom = zoom;
  d->flags = flags;
  // A priority of -1 marks a bucket without lines; the priority getter returns the same value for
  // a state it does not know.
  for (RCLineBucket& b : d->buckets) b.priority = -1;
  return d;
}

// First of two passes: it only counts the lines per state. RoadConditionAllocLineData must follow
// once all meshes are counted, then RCDataAddMesh for the same meshes. Without RCDATA_COLLECT both
// passes succeed and do nothing.
int RCDataCalMeshData(RCData* d, RCMesh* mesh) {
  if (!d || !mesh || !(d->flags & RCDATA_COLLECT)) return 1;
  const _Point origin = sOrigin(d, mesh);
  for (uint16_t i = 0; i < mesh->lineCount; ++i) {
    RCLine& l = mesh->lines[i];
    // The state indexes the buckets, so larger ones are skipped here and in RCDataAddMesh alike;
    // the two tests must agree or the counts no longer match.
    if (l.state >= RCMESH_DRAWN_STATES) continue;
    l.origin = origin;
    d->buckets[l.state].capacity++;
  }
  return 1;
}

// Sizes the buckets from the counts and drops earlier arrays. On failure the buckets already
// allocated stay for RCDataCleanAll to free.
int RoadConditionAllocLineData(RCData* d) {
  if (!d) return 0;
  for (RCLineBucket& b : d->buckets) {
    b.filled = 0;
    ov_free(b.lines);
    b.lines = nullptr;
    if (b.capacity <= 0) continue;
    b.lines = static_cast<RCLine**>(ov_calloc(b.capacity + 1, sizeof(RCLine*)));
    if (!b.lines) return 0;
  }
  return 1;
}

// Second pass: the buckets store pointers into mesh->lines, so the mesh must stay alive and its
// array in place for as long as the lines are read.
int RCDataAddMesh(RCData* d, RCMesh* mesh) {
  if (!d || !mesh) return 0;
  if (!(d->flags & RCDATA_COLLECT)) return 1;
  const _Point origin = sOrigin(d, mesh);
  for (uint16_t i = 0; i < mesh->lineCount; ++i) {
    RCLine& l = mesh->lines[i];
    if (l.state >= RCMESH_DRAWN_STATES) continue;
    l.origin = origin;
    RCLineBucket& b = d->buckets[l.state];
    // Only the lines counted beforehand fit.
    if (!b.lines || b.filled >= b.capacity) return 0;
    b.lines[b.filled++] = &l;
    // Each line overwrites these two, so the bucket ends up with the values of the last line
    // added.
    b.priority = l.priority;
    b.attribute = l.attribute8;
  }
  return 1;
}

int32_t RoadConditionDataGetRCPolylineCount(const RCData* d, uint8_t state) {
  return d && state < RCMESH_DRAWN_STATES ? d->buckets[state].filled : 0;
}

RCLine* RoadConditionDataGetRCPolyline(const RCData* d, uint8_t state, int32_t index) {
  if (!d || state >= RCMESH_DRAWN_STATES || index < 0 || index >= d->buckets[state].filled) return nullptr;
  return d->buckets[state].lines[index];
}

int32_t RoadConditionDataGetRCPolylinePriority(const RCData* d, uint8_t state) {
  return d && state < RCMESH_DRAWN_STATES ? d->buckets[state].priority : -1;
}

// Puts the buckets back to the state RCDataCreate gives them. The capacity must return to 0, since
// the counting pass adds to it. The lines themselves belong to the meshes and are not freed.
void RCDataCleanAll(RCData* d) {
  if (!d) return;
  for (RCLineBucket& b : d->buckets) {
    ov_free(b.lines);
    b = RCLineBucket{0, 0, -1, 0, nullptr};
  }
}

void RCDataDestroy(RCData* d) {
  RCDataCleanAll(d);
  ov_free(d);
}

}  // extern "C"

namespace rctraffic {

bool ImageMeshBox(MapCoordinateConvert* cv, const MapConfig* config, uint8_t scaleId, uint16_t w, uint16_t h,
                  MeshBox* out) {
  if (!cv || !config || !out) return false;
  const _Point corners[4] = {{0, 0},
                             {0, static_cast<int16_t>(h)},
                             {static_cast<int16_t>(w), static_cast<int16_t>(h)},
                             {static_cast<int16_t>(w), 0}};
  int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
  // The box spans all four converted corners, so it does not matter which corner ends up
  // outermost.
  for (const _Point& c : corners) {
    const _Mercator m = MapCoordinateConvertImageToMercator(cv, &c);
    if (m.x < minX) minX = m.x;
    if (m.x > maxX) maxX = m.x;
    if (m.y < minY) minY = m.y;
    if (m.y > maxY) maxY = m.y;
  }
  // Mercator y grows northwards while image y grows downwards, so the top left takes the largest
  // y.
  const _Mercator topLeft{minX, maxY}, bottomRight{maxX, minY};
  const MeshId a = MapConfigMercatorToVMeshID(config, scaleId, &topLeft);
  const MeshId b = MapConfigMercatorToVMeshID(config, scaleId, &bottomRight);
  *out = MeshBox{MapConfigDepartXFromMeshID(a), MapConfigDepartXFromMeshID(b), MapConfigDepartYFromMeshID(a),
                 MapConfigDepartYFromMeshID(b)};
  return true;
}

}  // namespace rctraffic
