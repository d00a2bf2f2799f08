// Millisecond counter, calendar time and the host-free seconds-since-1970.
#include <time.h>

#include "platform/ov_time.h"

namespace {
// Null selects the monotonic counter in sys_clock, so setting a null source goes back to it.
sys_clocksource sSource = nullptr;

uint32_t sMonotonicMs() {
  // Elapsed time, not processor time: callers measure intervals with it.
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Only the low 32 bits are kept, so the count starts again from 0 after about 49.7 days of the
  // clock. The unsigned difference of two readings stays right across one such wrap.
  return static_cast<uint32_t>(ms);
}

bool sLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}  // namespace

extern "C" {

void sys_setclocksource(sys_clocksource source) { sSource = source; }

uint32_t sys_clock(void) { return sSource ? sSource() : sMonotonicMs(); }

int sys_time(_DateTime* dt) {
  if (!dt) return 0;
  time_t now = time(nullptr);
  struct tm tmv;
  // The fields are UTC, and ov_mktime applies no time zone either, so the two agree.
  gmtime_r(&now, &tmv);
  dt->year = static_cast<int16_t>(tmv.tm_year + 1900);
  dt->month = static_cast<uint8_t>(tmv.tm_mon + 1);
  dt->day = static_cast<uint8_t>(tmv.tm_mday);
  dt->hour = static_cast<uint8_t>(tmv.tm_hour);
  dt->minute = static_cast<uint8_t>(tmv.tm_min);
  dt->second = static_cast<uint8_t>(tmv.tm_sec);
  return dt->second;
}

uint32_t ov_clock(void) { return sys_clock(); }
int ov_time(_DateTime* dt) { return sys_time(dt); }

// Whole days before the date are summed first, then the time of day is added. 2024-03-01 00:00:00
// gives 19723 days for 1970 to 2023 and 60 for January and February; 19783 * 86400 = 1709251200.
int32_t ov_mktime(const _DateTime* dt) {
  if (!dt) return 0;
  int year = dt->year;
  // The five byte fields are read as signed values.
  int month = static_cast<int8_t>(dt->month);
  int day = static_cast<int8_t>(dt->day);
  int hour = static_cast<int8_t>(dt->hour);
  int minute = static_cast<int8_t>(dt->minute);
  int second = static_cast<int8_t>(dt->second);
  int64_t days = 0;
  bool leap = false;
  if (year > 1970) {
    for (int y = year - 1; y >= 1970; --y) days += sLeap(y) ? 366 : 365;
    leap = sLeap(year);
  }
  for (int m = 1; m < month && m <= 12; ++m) days += kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0);
  // Days of the month start at 1, so the first adds nothing.
  days += day - 1;
  int64_t r = days * 86400 + static_cast<int64_t>(hour) * 3600 + minute * 60 + second;
  return static_cast<int32_t>(static_cast<uint32_t>(r));
}

}  // extern "C"
