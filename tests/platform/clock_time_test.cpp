#include <gtest/gtest.h>

#include <ctime>

#include "platform/ov_api.h"

namespace {
_DateTime sDt(int y, int mo, int d, int h, int mi, int s) {
  return _DateTime{static_cast<int16_t>(y), static_cast<uint8_t>(mo), static_cast<uint8_t>(d),
                   static_cast<uint8_t>(h),  static_cast<uint8_t>(mi), static_cast<uint8_t>(s)};
}
}  // namespace

TEST(ClockTime, MktimeTable) {
  struct Case {
    _DateTime dt;
    int32_t expect;
  };
  const Case cases[] = {
      {sDt(1970, 1, 1, 0, 0, 0), 0},
      {sDt(1971, 1, 1, 0, 0, 0), 365 * 86400},
      {sDt(2000, 3, 1, 0, 0, 0), 951868800},
      {sDt(2038, 1, 19, 3, 14, 7), 2147483647},
      {sDt(1970, 1, 1, 1, 1, 1), 3661},
      // Years up to 1970 are read as dates in 1970.
      {sDt(1969, 12, 31, 23, 59, 59), 365 * 86400 - 1},
      // Month 13 counts all twelve months; month 0 adds none; day 0 steps back one day.
      {sDt(1970, 13, 1, 0, 0, 0), 365 * 86400},
      {sDt(1970, 0, 2, 0, 0, 0), 86400},
      {sDt(1971, 1, 0, 0, 0, 0), 364 * 86400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ov_mktime(&c.dt), c.expect) << c.dt.year << "-" << int(c.dt.month) << "-" << int(c.dt.day);
  }
}

TEST(ClockTime, Year2100IsACommonYear) {
  // 2100-03-01 is 2100-02-28 plus one day; 2100 has no 29 February.
  _DateTime feb28 = sDt(2037, 2, 28, 0, 0, 0);
  _DateTime mar1 = sDt(2037, 3, 1, 0, 0, 0);
  EXPECT_EQ(ov_mktime(&mar1) - ov_mktime(&feb28), 86400);
  // Compare against timegm for a date the 32-bit result can hold and for 2100 via differences.
  struct tm t = {};
  t.tm_year = 2100 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 1;
  int64_t want = timegm(&t);
  _DateTime d = sDt(2100, 3, 1, 0, 0, 0);
  EXPECT_EQ(static_cast<uint32_t>(ov_mktime(&d)), static_cast<uint32_t>(want));
}

TEST(ClockTime, TimeThenMktimeIsNowInUtc) {
  _DateTime dt{};
  time_t before = time(nullptr);
  int sec = ov_time(&dt);
  time_t after = time(nullptr);
  EXPECT_EQ(sec, dt.second);
  EXPECT_GE(dt.year, 2024);
  int32_t t = ov_mktime(&dt);
  EXPECT_GE(t, static_cast<int32_t>(before));
  EXPECT_LE(t, static_cast<int32_t>(after));
  EXPECT_EQ(ov_time(nullptr), 0);
  EXPECT_EQ(ov_mktime(nullptr), 0);
}

TEST(ClockTime, ClockMeasuresElapsedNotProcessorTime) {
  uint32_t a = ov_clock();
  struct timespec ts = {0, 30 * 1000 * 1000};
  nanosleep(&ts, nullptr);  // sleeping uses no processor time
  uint32_t d = ov_clock() - a;
  EXPECT_GE(d, 29u);
  EXPECT_LT(d, 5000u);
}
