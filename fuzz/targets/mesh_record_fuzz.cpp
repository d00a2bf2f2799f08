// The mesh record splitter and the store walk: the input arrives as a
// response in pieces (sizes from the first bytes), with or without an
// announced length; every run goes through the store walk, whose package
// records replace a real package file and whose other records must be whole.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "maplayers/mapdata/vmesh_record.h"

namespace {

int sSink(void*, const uint8_t* record, uint32_t size) {
  MeshRecordHead head;
  if (MeshRecordReadHead(record, size, &head) != 1 || size != MESHRECORD_HEAD_SIZE + head.bodyLength) abort();
  return 1;
}

const MeshRecordPackage kPackage{MESHRECORD_KIND_PACKAGE, "fs1:/res/map/vmap.rs", "fs1:/res/map/vmap_temp.rs"};

int sRun(void*, const uint8_t* run, uint32_t length) {
  const MeshRecordStore store{&kPackage, sSink, nullptr};
  return MeshRecordStoreRun(&store, run, length) != MESHRECORD_STORE_FAILED;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint8_t pick = in.take();
  const uint32_t piece = 1 + in.take() * 13u;
  // The receive buffer holds the response from its start and grows.
  std::vector<uint8_t> body(in.data, in.data + in.size);
  MeshRecordSplitter s{};
  MeshRecordSplitterHeader(&s, (pick & 1) ? -1 : static_cast<int32_t>(body.size()));
  for (uint32_t received = 0; received < body.size();) {
    received = static_cast<uint32_t>(std::min<size_t>(body.size(), received + piece));
    std::vector<uint8_t> arrived(body.begin(), body.begin() + received);
    if (MeshRecordSplitterProgress(&s, arrived.data(), received, sRun, nullptr) == MESHRECORD_SPLIT_FAILED) break;
    if (pick & 2) break;  // the rest arrives with the complete event
  }
  MeshRecordSplitterComplete(&s, body.data(), sRun, nullptr);
  return 0;
}
