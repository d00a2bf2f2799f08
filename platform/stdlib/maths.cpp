// Maths helpers over the host's libm; double-to-int conversions saturate.
#include <math.h>

#include "platform/ov_stdlib.h"

extern "C" {

// Two's complement negation: the most negative value comes back unchanged.
int ov_abs(int x) { return x < 0 ? static_cast<int>(0u - static_cast<unsigned>(x)) : x; }
int64_t ov_labs(int64_t x) { return x < 0 ? static_cast<int64_t>(0u - static_cast<uint64_t>(x)) : x; }

double ov_hypot(double x, double y) { return ov_sqrt(x * x + y * y); }

int ov_round(double x) {
  double r = ov_floor(x + 0.5);
  if (r != r) return 0;  // NaN
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int>(r);
}

double ov_sqrt(double x) { return sqrt(x); }
double ov_floor(double x) { return floor(x); }
double ov_ceil(double x) { return ceil(x); }
double ov_fabs(double x) { return fabs(x); }
double ov_fmod(double x, double y) { return fmod(x, y); }
double ov_modf(double x, double* ip) { return modf(x, ip); }
double ov_frexp(double x, int* exp) { return frexp(x, exp); }
double ov_ldexp(double x, int exp) { return ldexp(x, exp); }
double ov_pow(double x, double y) { return pow(x, y); }
double ov_exp(double x) { return exp(x); }
double ov_log(double x) { return log(x); }
double ov_log10(double x) { return log10(x); }
double ov_sin(double x) { return sin(x); }
double ov_cos(double x) { return cos(x); }
double ov_tan(double x) { return tan(x); }
double ov_asin(double x) { return asin(x); }
double ov_acos(double x) { return acos(x); }
double ov_atan(double x) { return atan(x); }
double ov_atan2(double y, double x) { return atan2(y, x); }
double ov_sinh(double x) { return sinh(x); }
double ov_cosh(double x) { return cosh(x); }
double ov_tanh(double x) { return tanh(x); }

}  // extern "C"
