// The map's registry keeps registration order among controls of one draw
// order (traffic and buildings share group 2 and order 6: the one registered
// first draws first, the other over it).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mapcore/map.h"
#include "tests/mapcore/map_fixture.h"

namespace {

int sIgnore(void*, uint32_t, void*) { return 0; }

class Registry : public mapfix::GlMapTest {
 protected:
  MapControl* add(uint8_t order) {
    auto c = std::make_unique<MapControl>();
    c->controlId = MapApplyControlID(map);
    c->group = 2;
    c->handler = sIgnore;
    c->enabled = 1;
    c->drawOrder = order;
    controls.push_back(std::move(c));
    EXPECT_EQ(Map_Control(map, controls.back().get()), 1);
    return controls.back().get();
  }
  std::vector<MapControl*> order() {
    std::vector<MapControl*> got;
    for (uint32_t i = 0; MapControl* c = MapGetControlByType(map, 2, i); ++i) got.push_back(c);
    return got;
  }
  void TearDown() override {
    for (auto& c : controls) MapControlRegisterCancel(map, c.get());
    GlMapTest::TearDown();
  }
  std::vector<std::unique_ptr<MapControl>> controls;
};

TEST_F(Registry, EqualDrawOrdersStayInRegistrationOrder) {
  // Enough equal entries that an unstable sort would mix them.
  std::vector<MapControl*> sixes, fives;
  for (int i = 0; i < 12; ++i) {
    sixes.push_back(add(6));
    if (i % 3 == 0) fives.push_back(add(5));
  }
  MapControl* seven = add(7);
  std::vector<MapControl*> expected = fives;
  expected.insert(expected.end(), sixes.begin(), sixes.end());
  expected.push_back(seven);
  EXPECT_EQ(order(), expected);

  // A removal keeps the rest as they were; a control registered again goes last among its equals.
  ASSERT_EQ(MapControlRegisterCancel(map, sixes[0]), 1);
  ASSERT_EQ(Map_Control(map, sixes[0]), 1);
  expected.erase(expected.begin() + static_cast<long>(fives.size()));
  expected.insert(expected.end() - 1, sixes[0]);
  EXPECT_EQ(order(), expected);
}

}  // namespace
