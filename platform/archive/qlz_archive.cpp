// QuickLZ directory archive writer and reader, and the single-file form.
#include "platform/archive/qlz_archive.h"

#include "platform/archive/archive_path.h"
#include "platform/archive/quicklz/quicklz.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {

// Input bytes per block, and also the room the reader has for one unpacked block. Lowering it
// would make blocks of existing archives too large to unpack.
constexpr int32_t kPiece = 2048;
constexpr int32_t kBlockMax = kPiece + static_cast<int32_t>(qlz::kMaxOverhead);
// Paths of up to 255 characters.
constexpr int32_t kPathBuf = 256;
// Three 32-bit numbers, lowest byte first: file size, bytes of blocks, path length.
constexpr int32_t kRecordHead = 12;
const char kSingleFileMagic[] = "12345";
constexpr int32_t kMagicLen = 5;

// Allocated once per archive or file and reused for every block; sWriteFolder hands the same one
// down its recursion.
struct PackWork {
  qlz::CompressState state;
  uint8_t in[kPiece];
  uint8_t out[kBlockMax];
};

struct UnpackWork {
  qlz::DecompressState state;
  uint8_t in[kBlockMax];
  uint8_t out[kPiece];
};

void sPut32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Each byte is widened before the shift, as a top byte of 0x80 or more would overflow a signed
// int. The bytes 00 08 00 00 give 2048.
uint32_t sGet32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Nothing to write counts as success, so an empty path or block does not fail the archive.
bool sWriteAll(ov_file* f, const void* data, int32_t n) { return n <= 0 || ov_fwrite(f, data, n) == n; }

// Reads one block at the current position, taking at most limit bytes.
// Returns its size, 0 when nothing could be read, -1 when it is damaged.
int32_t sReadBlock(ov_file* f, uint8_t* buf, uint32_t limit) {
  // The block's size is known only from its header, so the longest header is read first and any
  // surplus given back below. A smaller limit keeps this read inside the record.
  const int32_t want = limit < qlz::kMaxHeader ? static_cast<int32_t>(limit) : static_cast<int32_t>(qlz::kMaxHeader);
  const int32_t got = ov_fread(f, buf, want);
  if (got <= 0) return 0;
  const uint32_t header = qlz::size_header(buf);
  if (static_cast<uint32_t>(got) < header) return -1;
  const uint32_t size = qlz::size_compressed(buf);
  // These bounds must hold before the second read: they keep it inside buf and inside the record.
  if (size < header || size > limit || size > static_cast<uint32_t>(kBlockMax)) return -1;
  const int32_t block = static_cast<int32_t>(size);
  // For example, with 9 bytes read and a block of 6, the file steps back 3 so that the next call
  // starts on the next header.
  if (block < got) {
    // A block shorter than nine bytes: the rest belongs to the next one.
    ov_fseek(f, OV_SEEK_BACK, got - block);
  } else if (block > got) {
    if (ov_fread(f, buf + got, block - got) != block - got) return -1;
  }
  return block;
}

// One record: the file's size, B, L and the path, then the blocks; B is
// patched in once the blocks are written. false when the archive cannot be
// written; an unreadable file is left out.
bool sWriteFile(ov_file* archive, const char* path, PackWork* w) {
  ov_file* in = ov_fopen(path, OV_FREAD);
  if (!in) {
    ov_dbgprintf("qlz: cannot read %s, left out", path);
    return true;
  }
  const int32_t size = ov_fgetsize(path);
  const int32_t pathLen = archive::pathLength(path);
  uint8_t head[kRecordHead];
  sPut32(head, static_cast<uint32_t>(size > 0 ? size : 0));
  sPut32(head + 4, 0);
  sPut32(head + 8, static_cast<uint32_t>(pathLen));
  bool ok = sWriteAll(archive, head, kRecordHead) && sWriteAll(archive, path, pathLen);

  uint32_t blocks = 0;
  // Never more than the size recorded: a file that grows while it is read
  // (the archive itself among them) must not keep the loop going.
  int64_t left = size;
  while (ok && left > 0) {
    const int32_t want = left < kPiece ? static_cast<int32_t>(left) : kPiece;
    const int32_t n = ov_fread(in, w->in, want);
    if (n <= 0) break;
    const uint32_t c = qlz::compress(w->in, static_cast<uint32_t>(n), w->out, kBlockMax, &w->state);
    // A block that does not compress or cannot be written fails the whole archive, unlike an
    // unreadable file.
    ok = c > 0 && sWriteAll(archive, w->out, static_cast<int32_t>(c));
    blocks += c;
    left -= n;
    // A short read ends the file early. The record still unpacks, because the reader goes by the
    // block bytes and not by the recorded file size.
    if (n < want) break;
  }
  ov_fclose(in);
  if (!ok) return false;

  uint8_t b[4];
  sPut32(b, blocks);
  // From the end of the blocks back over blocks, path, and the two 4-byte fields B and L. With a
  // 10-byte path and 500 block bytes the record ends at 522; 518 back is offset 4, where B lies. A
  // valid position is thus never 0.
  if (ov_fseek(archive, OV_SEEK_BACK, static_cast<int32_t>(blocks) + pathLen + 8) <= 0) return false;
  ok = sWriteAll(archive, b, 4);
  // The next record has to start behind these blocks, not behind the patched field.
  ov_fseek(archive, OV_SEEK_END, 0);
  return ok;
}

// Kind 0 handles the files of this folder, kind 1 goes down into its subfolders. Only files get
// records, so an empty folder leaves no trace. Stored paths begin with the folder exactly as the
// caller gave it.
bool sWriteFolder(ov_file* archive, const char* folder, PackWork* w) {
  bool ok = true;
  for (int kind = 0; kind < 2 && ok; ++kind) {
    ov_fenum* e = ov_fenumstart(folder, kind);
    if (!e) continue;
    for (const char* name = ov_fenumnext(e); ok && name; name = ov_fenumnext(e)) {
      char path[kPathBuf];
      if (!archive::joinPath(path, kPathBuf, folder, "/", name)) {
        ov_dbgprintf("qlz: path too long below %s, left out", folder);
        continue;
      }
      ok = kind == 0 ? sWriteFile(archive, path, w) : sWriteFolder(archive, path, w);
    }
    ov_fenumend(e);
  }
  return ok;
}

// Opens the output file of a record for writing from its start, making its
// folder when needed.
ov_file* sOpenOutput(const char* path) {
  // The first try assumes the folder exists; only when it fails are the parent folders made and
  // the same steps repeated. The old file is removed so that longer former content does not remain
  // behind the new.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) archive::makeParentFolder(path);
    ov_fremove(path);
    if (!ov_fexist(path)) {
      ov_file* created = ov_fopen(path, OV_FCREATE);
      if (created) ov_fclose(created);
    }
    ov_file* f = ov_fopen(path, OV_FREADWRITE);
    if (f) return f;
  }
  return nullptr;
}

// Unpacks the blocks of one record (the archive is at its first block).
void sUnpackBlocks(ov_file* archive, uint32_t blockBytes, ov_file* out, UnpackWork* w, const char* path) {
  uint32_t left = blockBytes;
  while (left > 0) {
    // The bytes left serve as the limit, so a block can never be larger than left and the
    // subtraction below cannot wrap. On damage the blocks already written stay in the output file.
    const int32_t c = sReadBlock(archive, w->in, left);
    if (c == 0) break;
    const int32_t n = c < 0 ? -1 : qlz::decompress(w->in, static_cast<uint32_t>(c), w->out, kPiece, &w->state);
    if (n < 0) {
      ov_dbgprintf("qlz: damaged block in %s", path);
      return;
    }
    if (!sWriteAll(out, w->out, n)) {
      ov_dbgprintf("qlz: cannot write %s", path);
      return;
    }
    left -= static_cast<uint32_t>(c);
  }
}

// May return with the archive at any position, since qlz_decompress_dir seeks to each record
// itself.
void sUnpackRecord(ov_file* archive, const uint8_t* head, const char* destination, UnpackWork* w) {
  const uint32_t blockBytes = sGet32(head + 4);
  const uint32_t pathLen = sGet32(head + 8);
  char stored[kPathBuf];
  // Compared unsigned, before the cast, so a length like 0xFFFFFFFF is refused instead of turning
  // negative. 255 still fits with its terminator.
  if (pathLen >= static_cast<uint32_t>(kPathBuf)) {
    ov_dbgprintf("qlz: stored path of %u bytes skipped", pathLen);
    return;
  }
  if (ov_fread(archive, stored, static_cast<int32_t>(pathLen)) != static_cast<int32_t>(pathLen)) return;
  stored[pathLen] = '\0';
  // A differing length means a zero byte inside the path, which would hide the rest from the other
  // checks. A root is refused only when there is a destination to stay below; without one the
  // stored path is used as it stands.
  if (archive::pathLength(stored) != static_cast<int32_t>(pathLen) || archive::hasParentSegment(stored) ||
      (destination && archive::hasRoot(stored))) {
    ov_dbgprintf("qlz: unsafe stored path %s skipped", stored);
    return;
  }

  char path[kPathBuf];
  const bool fits = destination ? archive::joinPath(path, kPathBuf, destination,
                                                    archive::endsWithSeparator(destination) ? "" : "/", stored)
                                : archive::joinPath(path, kPathBuf, stored, nullptr, nullptr);
  if (!fits) {
    ov_dbgprintf("qlz: output path too long for %s, skipped", stored);
    return;
  }
  // A path ending in a separator stands for a folder, so no file is opened and its blocks are not
  // read.
  if (path[0] == '\0' || archive::endsWithSeparator(path)) {
    ov_fmkdir(path);
    return;
  }
  ov_file* out = sOpenOutput(path);
  if (!out) {
    ov_dbgprintf("qlz: cannot create %s, skipped", path);
    return;
  }
  sUnpackBlocks(archive, blockBytes, out, w, path);
  ov_fclose(out);
}

}  // namespace

extern "C" {

int qlz_compress_dir(const char* folder, const char* archivePath) {
  if (!folder || !archivePath) return 0;
  ov_fremove(archivePath);
  ov_file* f = ov_fopen(archivePath, OV_FCREATE);
  if (!f) return 0;
  ov_fclose(f);
  // Created first and reopened for appending, as the records are added one after another. A
  // failure later on leaves the partial archive in place.
  f = ov_fopen(archivePath, OV_FAPPEND);
  if (!f) return 0;
  auto* w = static_cast<PackWork*>(ov_malloc(sizeof(PackWork)));
  bool ok = w && sWriteFolder(f, folder, w);
  ov_free(w);
  ov_fclose(f);
  if (!ok) ov_dbgprintf("qlz: writing %s failed", archivePath);
  return ok ? 1 : 0;
}

int qlz_decompress_dir(const char* archivePath, const char* destination) {
  ov_file* f = ov_fopen(archivePath, OV_FREAD);
  if (!f) return 0;
  // A null destination unpacks to the stored paths; an empty one gets no work area, and nothing is
  // unpacked.
  auto* w = destination && !destination[0] ? nullptr : static_cast<UnpackWork*>(ov_malloc(sizeof(UnpackWork)));
  if (w) {
    int64_t offset = 0;
    // Kept in 64 bits because two 32-bit lengths from the file are added to it. Past 0x7FFFFFFF
    // the seek could not express it, so the walk ends.
    while (offset <= 0x7FFFFFFF) {
      if (ov_fseek(f, OV_SEEK_SET, static_cast<int32_t>(offset)) != offset) break;
      uint8_t head[kRecordHead];
      if (ov_fread(f, head, kRecordHead) != kRecordHead) break;
      // Whatever becomes of this record, the next one starts after it.
      offset += kRecordHead + static_cast<int64_t>(sGet32(head + 8)) + sGet32(head + 4);
      sUnpackRecord(f, head, destination, w);
    }
  }
  ov_free(w);
  ov_fclose(f);
  return 0;
}

// The single-file form has no sizes or path: the magic, then blocks back to back until the input
// ends. Both files stay open for the caller.
int qlz_compress_file(ov_file* input, ov_file* output) {
  if (!input || !output) return 0;
  auto* w = static_cast<PackWork*>(ov_malloc(sizeof(PackWork)));
  bool ok = w && sWriteAll(output, kSingleFileMagic, kMagicLen);
  while (ok) {
    const int32_t n = ov_fread(input, w->in, kPiece);
    if (n > 0) {
      const uint32_t c = qlz::compress(w->in, static_cast<uint32_t>(n), w->out, kBlockMax, &w->state);
      ok = c > 0 && sWriteAll(output, w->out, static_cast<int32_t>(c));
      ov_dbgprintf("%u bytes compressed into %u\n", static_cast<unsigned>(n), static_cast<unsigned>(c));
    }
    // 5000 bytes go out as pieces of 2048, 2048 and 904, the last one ending the loop. An input of
    // exactly 4096 needs a third read that returns nothing.
    if (n < kPiece) break;
  }
  ov_free(w);
  return ok ? 1 : 0;
}

int qlz_decompress_file(ov_file* input, ov_file* output) {
  if (!input || !output) return 0;
  auto* w = static_cast<UnpackWork*>(ov_malloc(sizeof(UnpackWork)));
  if (!w) return 0;
  bool ok = true;
  ov_fread(input, w->in, kMagicLen);
  for (;;) {
    // With no record to bound it, the limit is the largest possible block, and the end of the
    // input ends the loop.
    const int32_t c = sReadBlock(input, w->in, static_cast<uint32_t>(kBlockMax));
    if (c == 0) break;
    const int32_t n = c < 0 ? -1 : qlz::decompress(w->in, static_cast<uint32_t>(c), w->out, kPiece, &w->state);
    if (n < 0) {
      ov_dbgprintf("qlz: damaged block");
      ok = false;
      break;
    }
    if (!sWriteAll(output, w->out, n)) {
      ok = false;
      break;
    }
    ov_dbgprintf("%u bytes decompressed into %u.\n", static_cast<unsigned>(c), static_cast<unsigned>(n));
  }
  ov_free(w);
  return ok ? 1 : 0;
}

}  // extern "C"
