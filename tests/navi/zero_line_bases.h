// The synthetic bases the navigation tests run at: the town's, and the same
// west of Greenwich, south of the equator and both.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/navi/synthetic_position.h"

namespace guidefix {

inline const auto kBothSidesOfBothZeroLines =
    testing::Values(kTownBase, Base{-13.0, 52.5}, Base{13.4, -33.9}, Base{-13.0, -33.9});

inline std::string baseName(const testing::TestParamInfo<Base>& i) {
  return std::string(i.param.lon < 0 ? "west" : "east") + (i.param.lat < 0 ? "South" : "North");
}

}  // namespace guidefix
