// Decoding one received SyncML message (expat tree, element records, the
// callbacks) against bare expat over the same bytes, timed in the same run and
// interleaved. The "ratio" counter is decode time over bare parse time: what
// building the records adds to the parse they cannot avoid. The message is
// what a server's Sync of 90 favourites looks like: about 19 KB, just under
// the body limit.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <cstring>
#include <string>

#include "services/sync/syncml/sml_toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace syncml;

// Builds one message whose single Add carries the given number of Items. The index is appended to
// the coordinates as text, not added, so item 7 gets longitude 4197 and item 42 gets 41942. The
// &amp; in each name makes both parsers expand an entity inside the character data.
std::string sMessage(int items) {
  std::string body =
      "<SyncML xmlns=\"SYNCML:SYNCML1.0\"><SyncHdr><VerDTD>1.0</VerDTD><VerProto>SyncML/1.0</VerProto><SessionID>"
      "alice</SessionID><MsgID>2</MsgID><Target><LocURI>dev-1</LocURI></Target><Source><LocURI>127.0.0.1:7000"
      "</LocURI></Source></SyncHdr><SyncBody><Status><CmdID>1</CmdID><MsgRef>2</MsgRef><CmdRef>0</CmdRef><Cmd>"
      "SyncHdr</Cmd><TargetRef>127.0.0.1:7000</TargetRef><SourceRef>dev-1</SourceRef><Data>200</Data></Status>"
      "<Sync><CmdID>2</CmdID><Target><LocURI>dev-1</LocURI></Target><Source><LocURI>127.0.0.1:7000</LocURI>"
      "</Source><Add><CmdID>3</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-json</Type></Meta>";
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    body += "<Item><Source><LocURI>" + std::to_string(4000 + i) + "</LocURI><LocName>17000" + n +
            "</LocName></Source><Data>{\"poigid\":" + std::to_string(880000 + i) +
            ",\"cityid\":1101,\"longitude\":419" + n + ",\"latitude\":143" + n + ",\"name\":\"Place " + n +
            " &amp; Co\",\"address\":\"Quay " + n + "\"}</Data></Item>";
  }
  return body + "</Add></Sync><Final/></SyncBody></SyncML>";
}

int sItems = 0;
// Walks the linked list of the Add and counts its items, which lets the benchmark prove that the
// decoder delivered them. The total goes to a global that grows across calls until the loop resets
// it.
int sCountAdd(InstanceID, void*, Generic* g) {
  for (ItemList* l = g->itemList; l; l = l->next) ++sItems;
  return 0;
}
int sOk(InstanceID, void*, SyncHdr*) { return 0; }
int sEnd(InstanceID, void*, bool) { return 0; }
int sSync(InstanceID, void*, Sync*) { return 0; }
int sEndSync(InstanceID, void*) { return 0; }
int sStatus(InstanceID, void*, Status*) { return 0; }

void BM_SyncmlDecodeVsExpat(benchmark::State& state) {
  const std::string xml = sMessage(90);
  // Tested once here, so the timed loop can copy the message without measuring it again; 19999 is
  // one below the 20000 given in the instance options.
  if (xml.size() > 19999) {
    state.SkipWithError("message over the body limit");
    return;
  }
  const Options options{nullptr, 40000};
  if (smlInit(&options) != SML_ERR_OK) {
    state.SkipWithError("toolkit");
    return;
  }
  // The initialiser is positional, so each handler must stay in its slot. The slots left null
  // belong to events that this message does not contain.
  const Callbacks cb = {sOk, sEnd, sSync, sEndSync, sCountAdd, nullptr, nullptr, nullptr, nullptr, sStatus, nullptr};
  const InstanceOptions io{Encoding::kXml, "parse", 20000};
  InstanceID id = 0;
  if (smlInitInstance(&cb, &io, nullptr, &id) != SML_ERR_OK) {
    state.SkipWithError("instance");
    smlTerminate();
    return;
  }
  Clock::duration decode{}, bare{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    uint8_t* room = nullptr;
    int32_t free = 0;
    // The copy into the toolkit's buffer lies inside the decode time, while bare expat reads the
    // string in place. Unlocking reports how many bytes were written.
    smlLockWriteBuffer(id, &room, &free);
    memcpy(room, xml.data(), xml.size());
    smlUnlockWriteBuffer(id, static_cast<int32_t>(xml.size()));
    // Without this reset the second iteration would count 180 items and fail the test for 90.
    sItems = 0;
    if (smlProcessData(id, SML_ALL_COMMANDS) != SML_ERR_OK || sItems != 90) {
      state.SkipWithError("decode failed");
      break;
    }
    Clock::time_point t1 = Clock::now();
    // No handlers are set, so expat parses and checks the document but reports nothing. A parser
    // takes one document, so creating and freeing it belongs to each bare pass.
    XML_Parser p = XML_ParserCreateNS(nullptr, '|');
    const XML_Status ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    XML_ParserFree(p);
    if (ok != XML_STATUS_OK) {
      state.SkipWithError("expat failed");
      break;
    }
    Clock::time_point t2 = Clock::now();
    // Both sums grow only after both passes have succeeded, so they cover the same iterations.
    decode += t1 - t0;
    bare += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  smlTerminate();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
  state.counters["ratio"] =
      bare.count() > 0 ? std::chrono::duration<double>(decode).count() / std::chrono::duration<double>(bare).count()
                       : 0.0;
  state.counters["bytes"] = static_cast<double>(xml.size());
  state.counters["items"] = 90;
}
BENCHMARK(BM_SyncmlDecodeVsExpat)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
