// The navi module's junction-picture files: a local real-scene package read by
// background and arrow number, and the online client's pair of cache files
// checked by head and read whole. Mode byte bit 0: 0 package (then background
// and arrow numbers, the package), 1 online pair (then u32 length of the B
// file, arrow number, B file, A file).
#include <cstdlib>
#include <string>

#include "controller/navi/navi_realscene.h"
#include "fuzz/fuzz_host.h"

namespace {

constexpr uint32_t kId = 7;

// Reads every byte the scene hands out and checks it against the file it came from.
void sCheck(const NaviRealScene& s, size_t fileSize, size_t arrowFileSize) {
  if ((s.m_pBackgroundImg == nullptr) != (s.m_BgImgSize == 0) ||
      (s.m_pArrowImg == nullptr) != (s.m_ArrowImgSize == 0) || (s.m_pPoints == nullptr && s.m_PointCount))
    abort();
  if (s.m_BgImgSize > fileSize || s.m_ArrowImgSize > arrowFileSize ||
      static_cast<uint64_t>(s.m_PointCount) * 4 > arrowFileSize)
    abort();
  volatile uint32_t sum = 0;
  for (uint32_t i = 0; i < s.m_BgImgSize; ++i) sum += s.m_pBackgroundImg[i];
  for (uint32_t i = 0; i < s.m_ArrowImgSize; ++i) sum += s.m_pArrowImg[i];
  for (uint32_t i = 0; i < s.m_PointCount * 2; ++i) sum += static_cast<uint16_t>(s.m_pPoints[i]);
  (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::host();
  fuzzhost::Input in{data, size};
  MNCNavi navi{};
  if ((in.take() & 1) == 0) {
    const uint32_t background = in.take(), arrow = in.take();
    fuzzhost::putFile("fs1:/quilmar/realscene/7", in.data, in.size);
    if (MNCNavi_OpenRealSceneFile(&navi, kId)) {
      MNCNavi_GetRealSceneData(&navi, 0, background, arrow);
      sCheck(navi.scene, in.size, in.size);
      ov_fclose(navi.realSceneFile);
    }
  } else {
    const uint32_t bSize = static_cast<uint32_t>(in.take32() % (in.size + 1));
    const uint32_t arrow = in.take();
    const size_t split = bSize > in.size ? in.size : bSize;
    fuzzhost::putFile("fs1:/quilmar/onlinerealscene/7/B1", in.data, split);
    const std::string aPath = "fs1:/quilmar/onlinerealscene/7/A" + std::to_string(arrow);
    fuzzhost::putFile(aPath, in.data + split, in.size - split);
    MNCNavi_GetRealSceneDataByOnlineRealSceneFile(&navi, kId, 1, arrow);
    sCheck(navi.scene, split, in.size - split);
    // The background is the B file after its head, whole.
    if (navi.scene.m_pBackgroundImg &&
        (split < 9 || std::string(reinterpret_cast<const char*>(navi.scene.m_pBackgroundImg), navi.scene.m_BgImgSize) !=
                          std::string(reinterpret_cast<const char*>(in.data) + 9, split - 9)))
      abort();
    fuzzhost::removeTree("fs1:/quilmar/onlinerealscene/7");
  }
  sMNCNavi_ClearSceneData(&navi);
  return 0;
}
