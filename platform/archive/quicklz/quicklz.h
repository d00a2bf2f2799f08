// Block codec compatible with QuickLZ 1.5.0 at compression level 1 without a
// streaming buffer: every block stands alone and carries its own sizes.
//
// Block layout:
//   byte 0      flags: bit 0 compressed, bit 1 long (9-byte) header,
//               bits 2-3 compression level (1), bit 6 always set
//   short form  byte 1 block size, byte 2 decompressed size (3-byte header)
//   long form   bytes 1-4 block size, bytes 5-8 decompressed size (LE32)
// The block size counts the header. A stored block holds the bytes as they
// are; a compressed one holds groups of a 32-bit LE control word (bit i tells
// whether item i is a match, bit 31 ends the word) and up to 31 items: a
// literal byte, or a match of 2 bytes (12-bit hash << 4 | length - 2) or of
// 3 bytes (hash << 4, then the length). The hash names the latest position of
// the output whose three bytes hash to it, as the decoder sees the output.
//
// C++ linkage on purpose: the names stay inside the library and cannot meet
// an application's own copy of the library.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace qlz {

constexpr int kHashValues = 4096;
// A compressed block never needs more room than its input plus this.
constexpr uint32_t kMaxOverhead = 400;
// Largest header; also the least a block produced here ever takes.
constexpr uint32_t kMaxHeader = 9;

struct CompressState {
  int32_t offset[kHashValues];
  uint32_t cache[kHashValues];
};

struct DecompressState {
  int32_t offset[kHashValues];
};

// Header length (3 or 9) named by the flags byte.
uint32_t size_header(const void* block);
// Block size and decompressed size from a header; the header must be whole.
uint32_t size_compressed(const void* block);
uint32_t size_decompressed(const void* block);

// Compresses size bytes into one block at dst (room: dstCap bytes, at least
// size + kMaxOverhead is always enough). Returns the block size; 0 for an
// empty input or a destination too small for even the stored form.
uint32_t compress(const void* src, uint32_t size, void* dst, uint32_t dstCap, CompressState* state);

// Decodes one block of which avail bytes are at hand into dst (room: dstCap).
// Returns the decompressed size, or -1 when the block is malformed, truncated,
// larger than dstCap, or not of level 1.
int32_t decompress(const void* block, uint32_t avail, void* dst, uint32_t dstCap, DecompressState* state);

}  // namespace qlz
