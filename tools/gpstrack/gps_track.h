// GPS tracks for replay: fixes along a planned route of the road graph at a
// speed profile and sampling interval, with seeded noise, stops, gaps in the
// fixes and an off-route detour along a real side street; the track file's
// 28-byte records and a ground-truth CSV beside it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/roadgraph/road_graph.h"

namespace gpstrack {

struct SpeedPoint {
  double along = 0;  // metres driven
  double kmh = 30;
};
struct Pause {
  double along = 0;  // metres driven where it begins
  double seconds = 0;
};

struct Options {
  roadgraph::Pos start, end;
  std::vector<SpeedPoint> speed{{0, 30}};  // piecewise constant from each along on
  uint32_t intervalMs = 1000;
  uint32_t seed = 1;
  double noiseMetres = 0;     // standard deviation of the position noise
  std::vector<Pause> stops;   // standing still, fixes go on (speed 0)
  std::vector<Pause> gaps;    // no fixes for that long
  int detourJunction = -1;    // leave the route at this junction along it (0 = first)
  double detourMetres = 150;  // how far along the side street
};

struct Fix {
  uint32_t delayMs = 0;
  roadgraph::Pos pos;
  double speed = 0;    // m/s
  double heading = 0;  // compass degrees
};

struct TruthRow {
  uint32_t timeMs = 0;
  roadgraph::Pos truePos;
  int route = 0;     // 0 the planned route, 1 the route planned from the detour's end, -1 the detour
  double along = 0;  // metres along that route (along the detour on it)
  bool onRoute = true;
  int nextTurnKind = 0;
  double nextTurnAlong = 0;
};

struct Track {
  std::vector<Fix> fixes;
  std::vector<TruthRow> truth;  // one per fix
  roadgraph::Route planned, replanned;
  std::vector<roadgraph::Pos> detour;  // the side-street path, empty without a detour
};

bool generate(const roadgraph::Graph& g, const Options& o, Track* out, std::string* error);
// The track file (28 bytes a fix: u32 delay, i32 lon, i32 lat, f64 speed, f64 heading).
std::string encodeTrack(const Track& t);
// "time_ms,lon,lat,route,along_m,on_route,next_turn,next_turn_along_m" and one row a fix.
std::string truthCsv(const Track& t);
// "0:30,400:50" -> speed points; false when malformed.
bool parseSpeedProfile(const std::string& text, std::vector<SpeedPoint>* out);

}  // namespace gpstrack
