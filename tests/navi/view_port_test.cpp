// The engine's view table: the view's own functions once the layer above has
// installed them, and an empty table that answers harmlessly until then.
#include <gtest/gtest.h>

#include "navi/engine/navi_view_port.h"
#include "navi/view/map_follow.h"
#include "navi/view/route_mapping.h"
#include "navi/view/route_view.h"
#include "navi/view/view_port.h"

namespace {

TEST(ViewPort, TheViewIsInstalledOnlyWhenAsked) {
  // The table is shared by the whole process, so an earlier test may have left the view in it.
  // Null puts the empty table back; without that, the next check would depend on test order.
  ASSERT_EQ(NaviEngineSetViewPort(nullptr), 1);
  EXPECT_NE(NaviEngineGetViewPort()->pfnCreate, &NaviViewCreate);  // nothing installs it behind our back
  EXPECT_EQ(NaviViewInstallViewPort(), 1);
  EXPECT_EQ(NaviViewInstallViewPort(), 1);
  const NaviEngineViewPort* port = NaviEngineGetViewPort();
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->pfnCreate, &NaviViewCreate);
  EXPECT_EQ(port->pfnSetNaviRoute, &NaviView_SetNaviRoute);
  EXPECT_EQ(port->pfnSmoothFn, &NESmoothFn);
  EXPECT_EQ(port->pfnMappingDrawLine, &NEMappingDrawLine);
  EXPECT_EQ(port->pfnGetEnlargePointInDrawRoute, &NEGetEnlargePointInDrawRoute);
}

TEST(ViewPort, TheEmptyTableShowsNothingAndAnswersZero) {
  NaviViewInstallViewPort();
  // Keeps the pointer so that the same table can be put back at the end for tests that run later.
  const NaviEngineViewPort* installed = NaviEngineGetViewPort();
  ASSERT_EQ(NaviEngineSetViewPort(nullptr), 1);
  const NaviEngineViewPort* empty = NaviEngineGetViewPort();
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(empty, installed);
  EXPECT_EQ(empty->pfnCreate(nullptr, 1, 1), nullptr);
  EXPECT_EQ(empty->pfnStartDrawRoute(nullptr), 0);
  // Starts at 9, so a zero afterwards proves that the call wrote it.
  uint8_t count = 9, following = 9, found = 9;
  EXPECT_EQ(empty->pfnSmoothAssignmentSmoothData(nullptr, nullptr, -1, &count, &following), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(following, 0);
  const NaviSmoothPoint none = empty->pfnGetMappingHanle(nullptr, nullptr, &found);
  EXPECT_EQ(found, 0);
  // Unlike the counts, the direction of the empty point is -1.0, not 0.
  EXPECT_EQ(none.dDirection, -1.0);
  EXPECT_EQ(empty->pfnMappingDrawLine(nullptr, nullptr, 0, 0, -1, 1), nullptr);
  // These two return nothing; they only have to come back from a null argument.
  empty->pfnSmoothParameterInit(nullptr);
  empty->pfnDrawRouteType(nullptr, 3);
  NaviEngineSetViewPort(installed);
  // The getter returns the very pointer that was set, not a copy of the table.
  EXPECT_EQ(NaviEngineGetViewPort(), installed);
}

}  // namespace
