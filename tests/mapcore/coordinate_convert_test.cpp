// The coordinate converter maps through the view transform alone; its results
// are the bit patterns the coordinate painter gave for the same views.
#include <gtest/gtest.h>

#include <cstring>

#include "mapcore/coordinate_convert.h"

namespace {

// Narrows to single precision and returns the raw 32 bits, so a comparison has no tolerance: the
// first row expects 0xb8000000, which is -2^-15, where a near-zero check would also accept 0.
uint32_t bits(double v) {
  const auto f = static_cast<float>(v);
  uint32_t u = 0;
  // Copying the bytes reads the representation without breaking the aliasing rules, as a pointer
  // cast would.
  memcpy(&u, &f, sizeof(u));
  return u;
}

TEST(CoordinateConvert, MapsBitForBitAsThePainterDid) {
  struct View {
    uint16_t w, h;
    int16_t px, py;
    int32_t zoom;
    int16_t rotation;
  };
  // The rotations go past a full turn on purpose: 725 has to act as 5 degrees. View three (zoom
  // 250, rotation 90, anchor 540, 960) can be checked by hand for point (0, 0): the image is (540
  // - 2.5 * 960, 960 + 2.5 * 540) = (-1860, 2310), and the way back gives (540 + 960 / 2.5, 960 -
  // 540 / 2.5) = (924, 744), both up to float rounding.
  const View views[] = {{480, 800, 240, 400, 100, 0}, {480, 800, 240, 400, 120, -30}, {1080, 1920, 540, 960, 250, 90},
                        {300, 300, 120, 170, 57, 725}, {932, 640, 466, 320, 175, 359}, {640, 932, 10, 900, 100, 181}};
  const float points[][2] = {{0, 0}, {123.25f, 456.5f}, {479, 799}, {-50.75f, 1200}};
  // Per view and point: point to image x, y, then image to point x, y.
  const uint32_t expected[][4] = {
      {0x00000000u, 0x00000000u, 0x00000000u, 0xb8000000u},
      {0x42f68000u, 0x43e44000u, 0x42f68000u, 0x43e44000u},
      {0x43ef8000u, 0x4447c000u, 0x43ef8000u, 0x4447c000u},
      {0xc24b0000u, 0x44960000u, 0xc24b0000u, 0x44960000u},
      {0x436695abu, 0xc31fb134u, 0xc2c7be54u, 0x43535328u},
      {0x42a98a28u, 0x43c25551u, 0x433348dcu, 0x43f4b5eau},
      {0x4378f9e5u, 0x446f8363u, 0x4410aef0u, 0x441317b0u},
      {0xc4078a00u, 0x44841de6u, 0x43b5c053u, 0x44894fe0u},
      {0xc4e87ffeu, 0x45106002u, 0x44670001u, 0x443a0000u},
      {0xc433b000u, 0x44fa3bffu, 0x4439599au, 0x44465334u},
      {0x43098002u, 0x448b1000u, 0x4417199au, 0x4469e666u},
      {0x448e7ffeu, 0x45184e00u, 0x43de0000u, 0x4434eccdu},
      {0x422da8d8u, 0x429edc41u, 0xc27eecf0u, 0xc3117594u},
      {0x43081413u, 0x43a642d4u, 0x42a3bee2u, 0x4427cdd2u},
      {0x43b18cb5u, 0x43feaa5fu, 0x4422d00cu, 0x44a5867au},
      {0x42946c89u, 0x443ed650u, 0xc3a7f4ecu, 0x44f3010du},
      {0xc3a9cd20u, 0xc37e25a8u, 0x43449046u, 0x430dd168u},
      {0xc309e3e0u, 0x440917b6u, 0x4387c458u, 0x43c8b401u},
      {0x43ed0efeu, 0x4490d09fu, 0x43ef1a29u, 0x441462c0u},
      {0xc3e88694u, 0x44e67f75u, 0x43338904u, 0x444efbc6u},
      {0x420ed298u, 0x44e0f607u, 0x40895215u, 0x44e10133u},
      {0xc2befc34u, 0x44a82d16u, 0xc2ddf222u, 0x44a7ae97u},
      {0xc3e4953au, 0x447c4adfu, 0xc3e6587cu, 0x4478332au},
      {0x4283028eu, 0x4415bf12u, 0x4297f3f2u, 0x441646c8u},
  };
  // Runs on across both loops, so the table must list the views in order and, within each, the
  // points in order.
  size_t row = 0;
  for (const View& v : views) {
    MapConfig config;
    // Only the screen size is set; the converter gets zeros for the rest of the configuration.
    memset(&config, 0, sizeof(config));
    config.screenWidth = v.w;
    config.screenHeight = v.h;
    MapCoordinateConvert* cv = MapCoordinateConvertCreate(&config);
    ASSERT_NE(cv, nullptr);
    const _Mercator m{1000000, 2000000};
    const _Point p{v.px, v.py};
    MapCoordinateConvert_Param(cv, 12, v.zoom, &m, &p, v.rotation, 0, 0);
    for (const auto& q : points) {
      // Both calls convert in place and start from the same raw numbers. These are two independent
      // conversions, not a round trip.
      FPoint image{q[0], q[1]}, point{q[0], q[1]};
      MapCoordinateConvertPointToImageF(cv, &image);
      MapCoordinateConvertImageToPointF(cv, &point);
      const uint32_t* e = expected[row++];
      EXPECT_EQ(bits(image.x), e[0]) << v.w << "x" << v.h << " rotation " << v.rotation << " at " << q[0];
      EXPECT_EQ(bits(image.y), e[1]) << v.w << "x" << v.h << " rotation " << v.rotation << " at " << q[0];
      EXPECT_EQ(bits(point.x), e[2]) << v.w << "x" << v.h << " rotation " << v.rotation << " at " << q[0];
      EXPECT_EQ(bits(point.y), e[3]) << v.w << "x" << v.h << " rotation " << v.rotation << " at " << q[0];
    }
    MapCoordinateConvertDestroy(cv);
  }
  // 6 views times 4 points use 24 rows; a row left over would go unchecked.
  EXPECT_EQ(row, sizeof(expected) / sizeof(expected[0]));
}

}  // namespace
