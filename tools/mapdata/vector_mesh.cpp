/*
 * Converts vector meshes to and from their byte form. The element templates list the fields of
 * each type once and run with either BodyWriter or BodyReader, so both directions keep the same
 * order. The zoom count comes first in a body because it decides the coordinate width and how many
 * per-zoom values follow. A failure does not stop the walk at once: the writer keeps the first
 * reason until the end, and the reader marks the shared Reader as failed, which ends the loops.
 */
#include "tools/mapdata/vector_mesh.h"

#include "tools/mapdata/bytes.h"

namespace mapdata {

// The id does not count, but a raw group does, even one without data.
bool MeshLayer::empty() const {
  return pois.empty() && labels.empty() && polygons.empty() && roads.empty() && lines.empty() && zoomSets.empty() &&
         raw.empty();
}

// True also for a mesh whose layers are all empty; the zoom count plays no part.
bool VectorMesh::empty() const {
  for (const MeshLayer& l : layers)
    if (!l.empty()) return false;
  return true;
}

// Block gives 2 at any zoom count; Wire gives 1 for a count of 1 and 2 for a count of 3.
int coordinateWidth(Layout layout, uint8_t zoomCount) {
  return layout == Layout::Block || zoomCount >= 2 ? 2 : 1;
}

std::string cutUtf8(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  // text[n] is the first byte left out. While it is a continuation byte, the cut lies inside a
  // character and moves back: for the bytes 61 C3 A9 and max 2, n goes from 2 to 1 and only 61
  // stays.
  size_t n = max;
  while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

namespace {

// One description of each element's stream serves both directions: the
// writer reads the fields, the reader fills them.
class BodyWriter {
 public:
  BodyWriter(int width, bool wire) : width_(width), wire_(wire) {}
  // Fields come by non-const reference because the element templates are shared with BodyReader,
  // which fills them. The writer does not change them.
  void u8(uint8_t& v) { putU8(&out_, v); }
  void u16(uint16_t& v) { putU16(&out_, v); }
  void u32(uint32_t& v) { putU32(&out_, v); }
  void name(std::string& s) {
    if (s.size() > 255) return fail("name longer than 255 bytes");
    putU8(&out_, static_cast<uint32_t>(s.size()));
    out_ += s;
  }
  // One byte is unsigned, so -1 is refused there; in two bytes -1 is stored as 0xFFFF.
  void coord(int& v) {
    if (width_ == 1) {
      if (v < 0 || v > 255) return fail("coordinate outside one byte");
      putU8(&out_, static_cast<uint32_t>(v));
    } else {
      if (v < -32768 || v > 32767) return fail("coordinate outside 16 bits");
      putU16(&out_, static_cast<uint32_t>(v) & 0xFFFF);
    }
  }
  void pos(Pt& p) {
    coord(p.x);
    coord(p.y);
  }
  void zoomBytes(std::vector<uint8_t>& v, uint8_t z) {
    // The size is not written: the reader takes it from the zoom count, so any other size would
    // shift all that follows.
    if (v.size() != z) return fail("per-zoom bytes differ from the zoom count");
    for (uint8_t b : v) putU8(&out_, b);
  }
  void points(std::vector<Pt>& pts) {
    if (pts.size() > 65535) return fail("more than 65535 points");
    putU16(&out_, static_cast<uint32_t>(pts.size()));
    for (Pt& p : pts) pos(p);
  }
  void zoomEntries(std::vector<ZoomEntry>& zooms, uint8_t z) {
    if (zooms.size() != z) return fail("zoom entries differ from the zoom count");
    for (ZoomEntry& e : zooms) {
      // Each point is written together with its byte, so both lists must have the same length.
      if (e.points.size() > 255 || e.pointBytes.size() != e.points.size())
        return fail("zoom entry point count above 255 or bytes missing");
      if (wire_ && e.points.size() > 8) return fail("wire zoom entry holds at most 8 points");
      putU8(&out_, e.attribute);
      putU8(&out_, static_cast<uint32_t>(e.points.size()));
      for (size_t i = 0; i < e.points.size(); ++i) {
        pos(e.points[i]);
        putU8(&out_, e.pointBytes[i]);
      }
    }
  }
  void requirePoints(const std::vector<Pt>& pts) {
    if (wire_ && pts.empty()) fail("named line without points");
  }
  // Keeps the first reason only. Callers may go on writing after it, because encodeVectorBody
  // drops the buffer when a reason is set.
  void fail(const char* why) {
    if (error_.empty()) error_ = why;
  }
  std::string out_;
  std::string error_;

 private:
  int width_;
  bool wire_;
};

class BodyReader {
 public:
  // Works on the caller's Reader, so position and failure state are shared with readGroup and
  // decodeVectorBody.
  BodyReader(Reader* in, int width, bool wire) : in_(in), width_(width), wire_(wire) {}
  void u8(uint8_t& v) { v = static_cast<uint8_t>(in_->u8()); }
  void u16(uint16_t& v) { v = static_cast<uint16_t>(in_->u16()); }
  void u32(uint32_t& v) { v = in_->u32(); }
  void name(std::string& s) { s = in_->bytes(in_->u8()); }
  // One byte stays unsigned (200 is 200); two bytes are signed (0xFF38 is -200).
  void coord(int& v) { v = width_ == 1 ? static_cast<int>(in_->u8()) : static_cast<int16_t>(in_->u16()); }
  void pos(Pt& p) {
    coord(p.x);
    coord(p.y);
  }
  void zoomBytes(std::vector<uint8_t>& v, uint8_t z) {
    v.clear();
    for (uint8_t i = 0; i < z && in_->ok(); ++i) v.push_back(static_cast<uint8_t>(in_->u8()));
  }
  void points(std::vector<Pt>& pts) {
    uint32_t n = in_->u16();
    // Each point takes 2 x width bytes: refuse counts the body cannot hold.
    if (!in_->has(size_t(n) * 2 * width_)) return in_->fail();
    // Resized only after the check, so a false count cannot claim memory: at width 2, 300 points
    // need 1200 bytes left in the body.
    pts.resize(n);
    for (Pt& p : pts) pos(p);
  }
  void zoomEntries(std::vector<ZoomEntry>& zooms, uint8_t z) {
    // Makes exactly z entries, the number the writer insists on.
    zooms.assign(z, {});
    for (ZoomEntry& e : zooms) {
      u8(e.attribute);
      uint32_t n = in_->u8();
      if (wire_ && n > 8) return in_->fail();
      for (uint32_t i = 0; i < n && in_->ok(); ++i) {
        Pt p;
        pos(p);
        e.points.push_back(p);
        e.pointBytes.push_back(static_cast<uint8_t>(in_->u8()));
      }
    }
  }
  void requirePoints(const std::vector<Pt>& pts) {
    // This also ends up as "body ends inside an element" in decodeVectorBody, though the bytes may
    // all be there.
    if (wire_ && pts.empty()) in_->fail();
  }

 private:
  Reader* in_;
  int width_;
  bool wire_;
};

// Overload resolution on the element type picks the field list. The call order is the byte order,
// so moving a line changes the format in both directions.
template <class IO>
void element(IO& io, PoiPoint& e, uint8_t z) {
  io.u16(e.orderKey);
  io.u8(e.pointStyle);
  io.u32(e.code);
  io.u8(e.minLevel);
  io.name(e.name);
  io.zoomBytes(e.zoomBytes, z);
  io.pos(e.pos);
}
template <class IO>
void element(IO& io, LabelPoint& e, uint8_t z) {
  io.u16(e.orderKey);
  io.u8(e.styleClass);
  io.u32(e.code);
  io.u8(e.topLevel);
  io.name(e.name);
  io.zoomBytes(e.zoomBytes, z);
  io.pos(e.pos);
}
// The zoom count is unused here, but stays in the signature so that writeGroup and readGroup can
// call every overload alike.
template <class IO>
void element(IO& io, Polygon& e, uint8_t) {
  io.u16(e.key);
  io.u8(e.styleClass);
  io.points(e.points);
}
template <class IO>
void element(IO& io, RoadLine& e, uint8_t) {
  io.u16(e.key);
  io.u8(e.roadClass);
  io.u8(e.attribute);
  io.u32(e.roadId);
  io.name(e.name);
  io.points(e.points);
}
template <class IO>
void element(IO& io, NamedLine& e, uint8_t) {
  io.u16(e.key);
  io.u8(e.lineKind);
  io.u8(e.styleId);
  io.u32(e.lineId);
  io.name(e.name);
  io.points(e.points);
  // Comes after points(), because only then has the reader filled the list.
  io.requirePoints(e.points);
}
template <class IO>
void element(IO& io, ZoomPointSet& e, uint8_t z) {
  io.u16(e.key);
  io.u8(e.value);
  io.name(e.name);
  io.zoomEntries(e.zooms, z);
}

template <class T>
void writeGroup(BodyWriter& w, uint8_t type, const std::vector<T>& elems, uint8_t z) {
  // encodeVectorBody leaves empty lists out of the group count too; the two must agree.
  if (elems.empty()) return;
  if (elems.size() > 65535) return w.fail("more than 65535 elements in a group");
  putU8(&w.out_, type);
  // The length is not known yet, so four zero bytes hold its place until setU32 fills them in. The
  // count is not part of it: one polygon of 3 two-byte points gives 2 + 1 + 2 + 12 = 17.
  size_t lengthAt = w.out_.size();
  putU32(&w.out_, 0);
  putU16(&w.out_, static_cast<uint32_t>(elems.size()));
  size_t start = w.out_.size();
  for (const T& e : elems) element(w, const_cast<T&>(e), z);
  setU32(&w.out_, lengthAt, static_cast<uint32_t>(w.out_.size() - start));
}

template <class T>
void readGroup(Reader& in, BodyReader& r, std::vector<T>* elems, uint8_t z) {
  // Elements are read by count, so the byte length is skipped without being compared.
  in.skip(4);
  uint32_t n = in.u16();
  for (uint32_t i = 0; i < n && in.ok(); ++i) {
    T e;
    element(r, e, z);
    elems->push_back(std::move(e));
  }
}

}  // namespace

bool encodeVectorBody(const VectorMesh& mesh, Layout layout, std::string* out, std::string* error) {
  BodyWriter w(coordinateWidth(layout, mesh.zoomCount), layout == Layout::Wire);
  if (mesh.layers.size() > 255) w.fail("more than 255 layers");
  putU8(&w.out_, mesh.zoomCount);
  putU8(&w.out_, static_cast<uint32_t>(mesh.layers.size()));
  for (const MeshLayer& l : mesh.layers) {
    // Each filled list adds 1 and each raw group adds 1: pois, roads and two raw groups make 4.
    size_t groups = !l.pois.empty() + !l.labels.empty() + !l.polygons.empty() + !l.roads.empty() + !l.lines.empty() +
                    !l.zoomSets.empty() + l.raw.size();
    if (groups > 255) w.fail("more than 255 groups in a layer");
    putU8(&w.out_, l.id);
    putU8(&w.out_, static_cast<uint32_t>(groups));
    writeGroup(w, 0, l.pois, mesh.zoomCount);
    writeGroup(w, 1, l.labels, mesh.zoomCount);
    writeGroup(w, 2, l.polygons, mesh.zoomCount);
    writeGroup(w, 4, l.roads, mesh.zoomCount);
    writeGroup(w, 5, l.lines, mesh.zoomCount);
    writeGroup(w, 7, l.zoomSets, mesh.zoomCount);
    for (const RawGroup& g : l.raw) {
      // The decoder would read such a group as elements instead of skipping it by length.
      if (g.type <= 2 || g.type == 4 || g.type == 5 || g.type == 7) w.fail("raw group of a parsed type");
      putU8(&w.out_, g.type);
      // A raw head has two zero bytes and then the length, where a parsed group has the length and
      // then the count. Both take 7 bytes.
      putU16(&w.out_, 0);
      putU32(&w.out_, static_cast<uint32_t>(g.data.size()));
      w.out_ += g.data;
    }
  }
  // out is assigned only when no reason was set, so a failed call leaves it unchanged.
  if (!w.error_.empty()) {
    if (error) *error = w.error_;
    return false;
  }
  *out = std::move(w.out_);
  return true;
}

bool decodeVectorBody(std::string_view body, Layout layout, VectorMesh* out, std::string* error) {
  *out = VectorMesh{};
  Reader in(body);
  out->zoomCount = static_cast<uint8_t>(in.u8());
  uint32_t layers = in.u8();
  BodyReader r(&in, coordinateWidth(layout, out->zoomCount), layout == Layout::Wire);
  for (uint32_t li = 0; li < layers && in.ok(); ++li) {
    MeshLayer l;
    l.id = static_cast<uint8_t>(in.u8());
    uint32_t groups = in.u8();
    for (uint32_t g = 0; g < groups && in.ok(); ++g) {
      uint8_t type = static_cast<uint8_t>(in.u8());
      switch (type) {
        // Groups append, so two groups of one type in a layer end up in the same list.
        case 0: readGroup(in, r, &l.pois, out->zoomCount); break;
        case 1: readGroup(in, r, &l.labels, out->zoomCount); break;
        case 2: readGroup(in, r, &l.polygons, out->zoomCount); break;
        case 4: readGroup(in, r, &l.roads, out->zoomCount); break;
        case 5: readGroup(in, r, &l.lines, out->zoomCount); break;
        case 7: readGroup(in, r, &l.zoomSets, out->zoomCount); break;
        default: {
          in.skip(2);
          uint32_t len = in.u32();
          l.raw.push_back({type, in.bytes(len)});
        }
      }
    }
    out->layers.push_back(std::move(l));
  }
  // Bytes left over are an error as well. The shortest valid body has two bytes, zoom count and a
  // layer count of 0; an empty one fails.
  if (!in.ok() || in.left() != 0) {
    if (error) *error = in.ok() ? "bytes after the last layer" : "body ends inside an element";
    return false;
  }
  return true;
}

}  // namespace mapdata
