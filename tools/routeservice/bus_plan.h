// Bus plans of the stand-in route service (POST /lbs_bus): walking legs (type
// 100) to and from the nearest stops on the main roads, bus legs along the
// main roads, as the gzip of a JSON answer ({"state": 0, "results": [...]},
// or {"state": N} alone). Line points are the engine's Mercator ("lon" x,
// "lat" y, decimetres).
#pragma once
#include <cstdint>
#include <string>

#include "tools/roadgraph/road_graph.h"
#include "tools/routeservice/route_service.h"

namespace routeservice {

// Error states of the answer: the ends are missing, or no bus joins them.
constexpr uint32_t kBusStateNoPosition = 4102;
constexpr uint32_t kBusStateNoPlan = 4101;

// The JSON text of one bus request (form: type, sx, sy, ex, ey, time, ...);
// a non-zero `state` answers that state alone.
std::string busPlanJson(const roadgraph::Graph& g, const Form& form, uint32_t state);
// The answer body: the gzip of busPlanJson.
std::string busAnswer(const roadgraph::Graph& g, const Form& form, uint32_t state);

}  // namespace routeservice
