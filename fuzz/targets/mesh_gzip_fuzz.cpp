// The mesh body inflate: the gzip member head checked by hand, then a raw
// inflate on the thread's stream, into rooms of several sizes; and the whole
// member check, which must agree with what the inflate produces.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "maplayers/mapdata/mesh_gzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint8_t pick = in.take();
  const uint32_t announced = ungzipgetsize(in.data, static_cast<uint32_t>(in.size));
  const uint32_t room = (pick & 1) && announced ? announced : 1 + pick * 32u;
  std::vector<uint8_t> out(room);
  if (ungzipread(in.data, static_cast<uint32_t>(in.size), out.data(), room) > room) abort();
  if (ungzipcheck(in.data, static_cast<uint32_t>(in.size))) {
    std::vector<uint8_t> whole(announced + 1);
    if (ungzipread(in.data, static_cast<uint32_t>(in.size), whole.data(), announced + 1) != announced) abort();
  }
  return 0;
}
