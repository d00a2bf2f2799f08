// Cutting a screen polyline into the pieces that lie inside a rectangle.
#include "mapcore/geometry.h"
#include "platform/ov_stdlib.h"

namespace {
bool sSame(const _Point& a, const _Point& b) { return a.x == b.x && a.y == b.y; }

// Copies the buffer into a new piece at the list's tail; false when memory is short.
bool sClosePiece(GPolylinePiece** head, GPolylinePiece** tail, const _Point* buffer, uint32_t count) {
  auto* piece = static_cast<GPolylinePiece*>(ov_calloc(1, sizeof(GPolylinePiece)));
  if (!piece) return false;
  piece->points = static_cast<_Point*>(ov_malloc(static_cast<int32_t>(count * sizeof(_Point))));
  if (!piece->points) {
    ov_free(piece);
    return false;
  }
  ov_memcpy(piece->points, buffer, static_cast<int32_t>(count * sizeof(_Point)));
  piece->count = count;
  if (*tail)
    (*tail)->next = piece;
  else
    *head = piece;
  *tail = piece;
  return true;
}
}  // namespace

void RectClipPolylineFree(GPolylinePiece* pieces) {
  while (pieces) {
    GPolylinePiece* next = pieces->next;
    ov_free(pieces->points);
    ov_free(pieces);
    pieces = next;
  }
}

GPolylinePiece* RectClipPolyline(const GPolyline* polyline, const _Rectangle* rect) {
  if (!polyline || !rect || polyline->count < 2 || !polyline->points) return nullptr;
  const uint32_t n = polyline->count;
  auto* buffer = static_cast<_Point*>(ov_malloc(static_cast<int32_t>(n * sizeof(_Point))));
  if (!buffer) return nullptr;
  GPolylinePiece *head = nullptr, *tail = nullptr;
  uint32_t used = 0;
  // A piece holds its start and at most one point per segment, so n points always suffice;
  // the guard only keeps a wrong count from writing past the buffer.
  auto push = [&](const _Point& p) {
    if (used < n) buffer[used++] = p;
  };
  auto fail = [&]() {
    RectClipPolylineFree(head);
    ov_free(buffer);
    return static_cast<GPolylinePiece*>(nullptr);
  };
  const _Line edges[4] = {RectangleLeft(rect), RectangleTop(rect), RectangleRight(rect), RectangleBottom(rect)};
  for (uint32_t i = 0; i + 1 < n; ++i) {
    const _Point& a = polyline->points[i];
    const _Point& b = polyline->points[i + 1];
    _Line seg{a.x, a.y, b.x, b.y};
    if (RectangleIncludeL(rect, &seg)) {
      if (sSame(a, b)) continue;
      if (used == 0) push(a);
      push(b);
      continue;
    }
    bool crosses = false;
    for (const _Line& e : edges) {
      if (LineIntersect(&seg, &e)) {
        crosses = true;
        break;
      }
    }
    if (!crosses) continue;
    if (!RectangleClipLine(rect, &seg)) return fail();
    _Point start{seg.x0, seg.y0}, end{seg.x1, seg.y1};
    bool started = false;
    if (used == 0) {
      push(start);
      started = true;
    }
    if (!(started && sSame(start, end))) push(end);
    if (!sSame(end, b)) {
      if (!sClosePiece(&head, &tail, buffer, used)) return fail();
      used = 0;
    }
  }
  if (used > 0) sClosePiece(&head, &tail, buffer, used);  // a failure here only loses the last piece
  ov_free(buffer);
  return head;
}
