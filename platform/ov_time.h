// Millisecond counter, calendar time and seconds since 1970.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _DateTime {
  int16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
} _DateTime;

uint32_t ov_clock(void);
int ov_time(_DateTime* dt);
int32_t ov_mktime(const _DateTime* dt);

uint32_t sys_clock(void);
int sys_time(_DateTime* dt);

// A host may supply its own millisecond source (the test host's virtual clock);
// null restores the monotonic clock.
typedef uint32_t (*sys_clocksource)(void);
void sys_setclocksource(sys_clocksource source);

#ifdef __cplusplus
}
#endif
