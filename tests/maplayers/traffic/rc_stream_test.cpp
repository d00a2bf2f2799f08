// The record splitter with the traffic time records' fixed sizes (14 bytes in
// mesh answers, 16 in poll answers, no length field), cut at every offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maplayers/mapdata/vmesh_record.h"
#include "tests/maplayers/traffic/traffic_fixture.h"

namespace {

struct Runs {
  std::vector<std::string> runs;
  static int sRun(void* user, const uint8_t* run, uint32_t length) {
    static_cast<Runs*>(user)->runs.emplace_back(reinterpret_cast<const char*>(run), length);
    return 1;
  }
  std::string joined() const {
    std::string all;
    for (const std::string& r : runs) all += r;
    return all;
  }
};

TEST(TrafficStream, TimeRecordsOfBothSizesCutAtEveryOffset) {
  const std::string mesh =
      trafficfix::record(14, 7, trafficfix::linesBody({trafficfix::line(1, {{0, 0}, {9, 9}}, "Road")}));
  struct Case {
    const char* name;
    std::string time;
    uint16_t size;
  };
  // A gate of 0x0101 fills bytes 12..13: read as a length it would swallow the answer.
  const Case cases[] = {{"mesh answer", mapdata::trafficTimeRecord(1234), 14},
                        {"poll answer", mapdata::trafficPollRecord(1234, 30, 0x0101), 16}};
  for (const Case& c : cases) {
    const std::string answer = c.time + mesh + c.time;
    for (uint32_t cut = 1; cut < answer.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(cut));
      MeshRecordSplitter s{};
      MeshRecordSplitterFixedKind(&s, MESHRECORD_KIND_TRAFFIC_TIME, c.size);
      MeshRecordSplitterHeader(&s, static_cast<int32_t>(answer.size()));
      EXPECT_EQ(s.fixedLength, c.size);  // the header event keeps the channel's kind
      Runs runs;
      MeshRecordSplitterProgress(&s, answer.data(), cut, Runs::sRun, &runs);
      MeshRecordSplitterProgress(&s, answer.data(), static_cast<uint32_t>(answer.size()), Runs::sRun, &runs);
      EXPECT_EQ(runs.joined(), answer);
      // Every run ends where a record ends.
      size_t at = 0;
      for (const std::string& r : runs.runs) {
        at += r.size();
        EXPECT_TRUE(at == c.size || at == c.size + mesh.size() || at == answer.size()) << at;
      }
    }
  }
}

TEST(TrafficStream, OtherChannelsKeepTheLengthField) {
  const std::string record = mapdata::trafficPollRecord(1, 2, 0) + "xx";  // 'o' read as 14 + L (L = 0)
  MeshRecordSplitter s{};
  EXPECT_EQ(MeshRecordSplitterWholeRecords(&s, record.data(), static_cast<uint32_t>(record.size())), 14u);
  MeshRecordSplitterFixedKind(&s, MESHRECORD_KIND_TRAFFIC_TIME, 16);
  EXPECT_EQ(MeshRecordSplitterWholeRecords(&s, record.data(), static_cast<uint32_t>(record.size())), 16u);
  // A fixed record cut short is not whole.
  EXPECT_EQ(MeshRecordSplitterWholeRecords(&s, record.data(), 15), 0u);
}

}  // namespace
