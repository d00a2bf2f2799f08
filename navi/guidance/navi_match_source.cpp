// The match source: the planner's in-route links as the matcher's route-mesh
// list, in route order, and the length of its contiguous part.

#include "mapcore/geometry.h"
#include "navi/guidance/navi_records.h"

namespace {

// Sorting these small references leaves the planner's own link arrays in their order.
struct sLinkRef {
  const DrvRouteLink* link;
};

// Links with equal order are told apart by subOrder: (100, 2) comes after (100, 1) and before
// (200, 0).
int sCompareLinks(const void* a, const void* b) {
  const DrvRouteLink* x = static_cast<const sLinkRef*>(a)->link;
  const DrvRouteLink* y = static_cast<const sLinkRef*>(b)->link;
  if (x->order != y->order) return x->order < y->order ? -1 : 1;
  if (x->subOrder != y->subOrder) return x->subOrder < y->subOrder ? -1 : 1;
  return 0;
}

// Fractions are dropped once, after summing: three segments of 1.6 m give 4, not 3. Fewer than two
// points give 0.
uint32_t sPolylineLength(const _Position* points, uint16_t count) {
  double sum = 0;
  for (uint16_t i = 1; i < count; ++i) sum += DistanceBetweenPosition(&points[i - 1], &points[i]);
  return static_cast<uint32_t>(sum);
}

// Only the nodes are freed; their points belong to the planner's links.
void sFreeList(DriveRouteMeshNode* node) {
  while (node) {
    DriveRouteMeshNode* next = node->pNext;
    ov_free(node);
    node = next;
  }
}

}  // namespace

extern "C" {

NaviMatchSource* NaviMatchSourceCreate(void) {
  return static_cast<NaviMatchSource*>(ov_calloc(1, sizeof(NaviMatchSource)));
}

uint32_t NaviMatchSourceSortRoute(NaviMatchSource* source, DrvRouteMesh* const* meshes, uint32_t count) {
  if (!source) return 0;
  sFreeList(source->pRouteMeshList);
  source->pRouteMeshList = nullptr;
  source->dwRouteDistance = 0;
  uint32_t links = 0;
  for (uint32_t i = 0; meshes && i < count; ++i)
    if (meshes[i]) links += meshes[i]->linkCount;
  if (links == 0 || links > 0x7FFFFFF) return 0;
  // Sized for every link, although those with fewer than two points or no point array are left out
  // below, so n may end up smaller.
  auto* refs = static_cast<sLinkRef*>(ov_malloc(static_cast<int32_t>(links * sizeof(sLinkRef))));
  if (!refs) return 0;
  uint32_t n = 0;
  // A null meshes array cannot get here, because it leaves links at 0 and returns above.
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t k = 0; meshes[i] && k < meshes[i]->linkCount; ++k)
      if (meshes[i]->links[k].pointCount >= 2 && meshes[i]->links[k].points) refs[n++].link = &meshes[i]->links[k];
  ov_qsort(refs, static_cast<int32_t>(n), sizeof(sLinkRef), sCompareLinks);
  // Tail points at the pointer to fill next, so the first node needs no special case and sorted
  // order is kept.
  DriveRouteMeshNode** tail = &source->pRouteMeshList;
  for (uint32_t i = 0; i < n; ++i) {
    auto* node = static_cast<DriveRouteMeshNode*>(ov_calloc(1, sizeof(DriveRouteMeshNode)));
    if (!node) {
      sFreeList(source->pRouteMeshList);
      source->pRouteMeshList = nullptr;
      ov_free(refs);
      return 0;
    }
    const DrvRouteLink* l = refs[i].link;
    node->stMesh.dwStart = l->order;
    node->stMesh.dwLength = sPolylineLength(l->points, l->pointCount);
    node->stMesh.uPointCount = l->pointCount;
    // The points are borrowed, so the planner's meshes must outlive this list.
    node->stMesh.pPoints = l->points;
    node->stMesh.uKind = l->attr;
    node->stMesh.iValue = static_cast<int32_t>(l->value);
    *tail = node;
    tail = &node->pNext;
  }
  ov_free(refs);
  source->dwRouteDistance = NaviMatchSourceGetRouteDistance(source);
  return source->dwRouteDistance;
}

// A mesh continues the route when its start lies within 50 of the previous end. After a mesh of 0
// to 100, one starting at 120 with length 80 is accepted, giving sum 180 and end 200; a next start
// of 300 exceeds 250 and stops the walk. Gaps and overlaps do not alter the sum.
uint32_t NaviMatchSourceGetRouteDistance(const NaviMatchSource* source) {
  if (!source || !source->pRouteMeshList) return 0;
  const DriveRouteMeshNode* node = source->pRouteMeshList;
  uint64_t sum = static_cast<uint64_t>(node->stMesh.dwStart) + node->stMesh.dwLength;
  uint64_t end = sum;
  for (node = node->pNext; node; node = node->pNext) {
    // Near the route's beginning, subtracting 50 from the unsigned end would wrap to a huge value,
    // so the lower bound becomes end itself.
    const uint64_t low = end < 51 ? end : end - 50;
    const uint64_t start = node->stMesh.dwStart;
    if (start < low || start > end + 50) break;
    sum += node->stMesh.dwLength;
    end = start + node->stMesh.dwLength;
  }
  // Summed in 64 bits and capped, so an oversized total does not wrap to a short distance.
  return sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum);
}

NEEnlargePoint* NEFreeEnlargePointList(NEEnlargePoint* list) {
  while (list) {
    NEEnlargePoint* next = list->pNext;
    ov_free(list);
    list = next;
  }
  return nullptr;
}

void NaviMatchSourceReset(NaviMatchSource* source) {
  if (!source) return;
  sFreeList(source->pRouteMeshList);
  NEFreeEnlargePointList(static_cast<NEEnlargePoint*>(source->pSecondList));
  // Also drops the borrowed tip and line pointers, which are not freed here.
  ov_memset(source, 0, sizeof(*source));
}

void NaviMatchSourceDestroy(NaviMatchSource* source) {
  if (!source) return;
  sFreeList(source->pRouteMeshList);
  NEFreeEnlargePointList(static_cast<NEEnlargePoint*>(source->pSecondList));
  ov_free(source);
}

}  // extern "C"
