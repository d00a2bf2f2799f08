// Path checks and joins shared by the archive unpackers.
#pragma once
#include <stdint.h>

namespace archive {

int32_t pathLength(const char* s);
bool isSeparator(char c);
bool endsWithSeparator(const char* s);
// A "..": stepping out of the folder the entry is unpacked into.
bool hasParentSegment(const char* path);
// A root of its own ("fs1:/x", "C:x"): its first segment holds a ':'.
bool hasRoot(const char* path);
// Writes a, sep (may be null or empty) and b into buf; false, with buf
// emptied, when the result does not fit in cap bytes with its terminator.
bool joinPath(char* buf, int32_t cap, const char* a, const char* sep, const char* b);
// Makes the folder a file path lives in (nothing when it has no folder part).
// When the host cannot make it in one step, its leading parts are made
// first, shortest first.
void makeParentFolder(const char* filePath);

}  // namespace archive
