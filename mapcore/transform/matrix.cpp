// Matrix arithmetic of the view; pure functions on caller arrays.
#include "mapcore/transform/matrix.h"

#include <cmath>
#include <cstring>

extern "C" {

void glpt_mu_setIdentityM(float* m) {
  // The diagonal sits at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Computes r = a * b, so b acts on a vector first. Both inputs are copied, which lets r be the
// same array as a or b; glpt_mu_rotateM depends on that.
void glpt_mu_multiplyMM(float* r, int32_t ro, const float* a, int32_t ao, const float* b, int32_t bo) {
  float A[16], B[16];
  memcpy(A, a + ao, sizeof(A));
  memcpy(B, b + bo, sizeof(B));
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      // Summed in double so that rounding to f32 happens once per element.
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(A[4 * k + row]) * B[4 * c + k];
      r[ro + 4 * c + row] = static_cast<float>(sum);
    }
  }
}

// Only the vector is copied: r may overlap v, but not m, which is still read while r is being
// written.
void glpt_mu_multiplyMV(float* r, int32_t ro, const float* m, int32_t mo, const float* v, int32_t vo) {
  float V[4];
  memcpy(V, v + vo, sizeof(V));
  for (int row = 0; row < 4; ++row) {
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += static_cast<double>(m[mo + 4 * k + row]) * V[k];
    r[ro + row] = static_cast<float>(sum);
  }
}

// Multiplies by a translation on the right, so the move happens before whatever m already does.
// Only the last column changes: on a matrix that scales x by 2, a move of 3 adds 6 to p[12].
void glpt_mu_translateM(float* m, int32_t mo, float x, float y, float z) {
  float* p = m + mo;
  for (int i = 0; i < 4; ++i) p[12 + i] += p[i] * x + p[4 + i] * y + p[8 + i] * z;
}

// Scales the first three columns, which is a multiplication on the right; the translation column
// keeps its values.
void glpt_mu_scaleM(float* m, int32_t mo, float x, float y, float z) {
  float* p = m + mo;
  for (int i = 0; i < 4; ++i) {
    p[i] *= x;
    p[4 + i] *= y;
    p[8 + i] *= z;
  }
}

// Writes all 16 elements, so the target needs no setup. The angle is in degrees and turns
// counter-clockwise when seen from the tip of the axis towards the origin: 90 about z takes (1, 0,
// 0) to (0, 1, 0).
void glpt_mu_setRotateM(float* m, int32_t mo, float angle, float x, float y, float z) {
  float* p = m + mo;
  const double a = angle * 0.01745329277777778;
  const float s = static_cast<float>(std::sin(a));
  const float c = static_cast<float>(std::cos(a));
  p[3] = p[7] = p[11] = p[12] = p[13] = p[14] = 0.0f;
  p[15] = 1.0f;
  // The three positive coordinate axes get exact zeroes and ones, without the rounding of the
  // general formula. A negative axis such as (0, 0, -1) takes the last branch.
  if (x == 1.0f && y == 0.0f && z == 0.0f) {
    p[5] = p[10] = c;
    p[6] = s;
    p[9] = -s;
    p[0] = 1;
    p[1] = p[2] = p[4] = p[8] = 0;
  } else if (x == 0.0f && y == 1.0f && z == 0.0f) {
    p[0] = p[10] = c;
    p[8] = s;
    p[2] = -s;
    p[5] = 1;
    p[1] = p[4] = p[6] = p[9] = 0;
  } else if (x == 0.0f && y == 0.0f && z == 1.0f) {
    p[0] = p[5] = c;
    p[1] = s;
    p[4] = -s;
    p[10] = 1;
    p[2] = p[6] = p[8] = p[9] = 0;
  } else {
    float len = glpt_mu_length(x, y, z);
    // The general formula needs a unit axis. A zero axis has no direction, so it skips the
    // division.
    if (len != 1.0f && len != 0.0f) {
      float recip = 1.0f / len;
      x *= recip;
      y *= recip;
      z *= recip;
    }
    // Axis-angle formula: n times the products of the axis components, plus the cosine on the
    // diagonal and the sine terms with opposite signs across it.
    const float n = 1.0f - c;
    const float xy = x * y, yz = y * z, zx = z * x, xs = x * s, ys = y * s, zs = z * s;
    p[0] = x * x * n + c;
    p[4] = xy * n - zs;
    p[8] = zx * n + ys;
    p[1] = xy * n + zs;
    p[5] = y * y * n + c;
    p[9] = yz * n - xs;
    p[2] = zx * n - ys;
    p[6] = yz * n + xs;
    p[10] = z * z * n + c;
  }
}

void glpt_mu_rotateM(float* m, int32_t mo, float angle, float x, float y, float z) {
  float rot[16];
  glpt_mu_setRotateM(rot, 0, angle, x, y, z);
  // The rotation goes on the right, so it acts before the transform already in m.
  glpt_mu_multiplyMM(m, mo, m, mo, rot, 0);
}

float glpt_mu_length(float x, float y, float z) {
  // The squares are added in f32; only the root is taken in double.
  float sq = x * x + y * y + z * z;
  return static_cast<float>(std::sqrt(static_cast<double>(sq)));
}

// Perspective projection for a camera looking down -z, with near and far as positive distances.
// Opposite bounds must differ, as each difference is a divisor. With near 1 and far 3, z = -1
// lands at depth -1 and z = -3 at depth 1 after the division by w.
void glpt_mu_frustumM(float* m, int32_t mo, float left, float right, float bottom, float top, float near, float far) {
  float* p = m + mo;
  const float rw = 1.0f / (right - left);
  const float rh = 1.0f / (top - bottom);
  const float rd = 1.0f / (near - far);
  for (int i = 0; i < 16; ++i) p[i] = 0.0f;
  p[0] = 2.0f * near * rw;
  p[5] = 2.0f * near * rh;
  p[8] = (right + left) * rw;
  p[9] = (top + bottom) * rh;
  p[10] = (far + near) * rd;
  p[14] = 2.0f * far * near * rd;
  // Makes w equal to -z, so dividing by w shrinks things with distance.
  p[11] = -1.0f;
}

// Parallel projection: w stays 1, so size does not depend on depth. Bounds of 0 and 4 give p[0] =
// 0.5 and p[12] = -1, taking x = 0 to -1 and x = 4 to 1.
void glpt_mu_orthoM(float* m, int32_t mo, float left, float right, float bottom, float top, float near, float far) {
  float* p = m + mo;
  for (int i = 0; i < 16; ++i) p[i] = 0.0f;
  p[0] = 2.0f / (right - left);
  p[5] = 2.0f / (top - bottom);
  p[10] = -2.0f / (far - near);
  p[12] = -(right + left) / (right - left);
  p[13] = -(top + bottom) / (top - bottom);
  p[14] = -(far + near) / (far - near);
  p[15] = 1.0f;
}

void glpt_mu_setLookAtM(float* m, int32_t mo, float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                        float centerZ, float upX, float upY, float upZ) {
  float fx = centerX - eyeX, fy = centerY - eyeY, fz = centerZ - eyeZ;
  // The eye and the centre must differ, otherwise this divides by zero.
  float rlf = 1.0f / glpt_mu_length(fx, fy, fz);
  fx *= rlf;
  fy *= rlf;
  fz *= rlf;
  // Side vector, the cross product of forward and up. up need not be of unit length, but it must
  // not be parallel to the viewing direction, which would make the length 0.
  float sx = fy * upZ - fz * upY, sy = fz * upX - fx * upZ, sz = fx * upY - fy * upX;
  float rls = 1.0f / glpt_mu_length(sx, sy, sz);
  sx *= rls;
  sy *= rls;
  sz *= rls;
  // Up is rebuilt at right angles to the other two; as both are unit vectors, it needs no
  // normalising.
  const float ux = sy * fz - sz * fy, uy = sz * fx - sx * fz, uz = sx * fy - sy * fx;
  float* p = m + mo;
  // Side, up and reversed forward become the rows of the rotation, so the camera looks along -z.
  p[0] = sx;
  p[1] = ux;
  p[2] = -fx;
  p[3] = 0;
  p[4] = sy;
  p[5] = uy;
  p[6] = -fy;
  p[7] = 0;
  p[8] = sz;
  p[9] = uz;
  p[10] = -fz;
  p[11] = 0;
  p[12] = p[13] = p[14] = 0;
  p[15] = 1;
  // Has to come last, as it combines the finished rotation columns: points are first moved by -eye
  // and then turned.
  glpt_mu_translateM(m, mo, -eyeX, -eyeY, -eyeZ);
}

void glpt_mu_transposeM(float* r, int32_t ro, const float* m, int32_t mo) {
  float M[16];
  // The copy allows transposing in place.
  memcpy(M, m + mo, sizeof(M));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[ro + 4 * i + j] = M[4 * j + i];
}

int32_t glpt_mu_invertM(float* r, int32_t ro, const float* m, int32_t mo) {
  // Cofactors of the transposed source (Cramer's rule), in f32.
  float src[16];
  // Reads m transposed: src[0..3] is its first row, src[12..15] its last.
  for (int i = 0; i < 4; ++i) {
    src[i] = m[mo + 4 * i];
    src[i + 4] = m[mo + 4 * i + 1];
    src[i + 8] = m[mo + 4 * i + 2];
    src[i + 12] = m[mo + 4 * i + 3];
  }
  float tmp[12], dst[16];
  // Products of pairs from the last two rows, shared by the first eight cofactors.
  tmp[0] = src[10] * src[15];
  tmp[1] = src[11] * src[14];
  tmp[2] = src[9] * src[15];
  tmp[3] = src[11] * src[13];
  tmp[4] = src[9] * src[14];
  tmp[5] = src[10] * src[13];
  tmp[6] = src[8] * src[15];
  tmp[7] = src[11] * src[12];
  tmp[8] = src[8] * src[14];
  tmp[9] = src[10] * src[12];
  tmp[10] = src[8] * src[13];
  tmp[11] = src[9] * src[12];
  dst[0] = tmp[0] * src[5] + tmp[3] * src[6] + tmp[4] * src[7] - (tmp[1] * src[5] + tmp[2] * src[6] + tmp[5] * src[7]);
  dst[1] = tmp[1] * src[4] + tmp[6] * src[6] + tmp[9] * src[7] - (tmp[0] * src[4] + tmp[7] * src[6] + tmp[8] * src[7]);
  dst[2] = tmp[2] * src[4] + tmp[7] * src[5] + tmp[10] * src[7] - (tmp[3] * src[4] + tmp[6] * src[5] + tmp[11] * src[7]);
  dst[3] = tmp[5] * src[4] + tmp[8] * src[5] + tmp[11] * src[6] - (tmp[4] * src[4] + tmp[9] * src[5] + tmp[10] * src[6]);
  dst[4] = tmp[1] * src[1] + tmp[2] * src[2] + tmp[5] * src[3] - (tmp[0] * src[1] + tmp[3] * src[2] + tmp[4] * src[3]);
  dst[5] = tmp[0] * src[0] + tmp[7] * src[2] + tmp[8] * src[3] - (tmp[1] * src[0] + tmp[6] * src[2] + tmp[9] * src[3]);
  dst[6] = tmp[3] * src[0] + tmp[6] * src[1] + tmp[11] * src[3] - (tmp[2] * src[0] + tmp[7] * src[1] + tmp[10] * src[3]);
  dst[7] = tmp[4] * src[0] + tmp[9] * src[1] + tmp[10] * src[2] - (tmp[5] * src[0] + tmp[8] * src[1] + tmp[11] * src[2]);
  // tmp is reused for the first two rows, so dst[0..7] must be finished by now.
  tmp[0] = src[2] * src[7];
  tmp[1] = src[3] * src[6];
  tmp[2] = src[1] * src[7];
  tmp[3] = src[3] * src[5];
  tmp[4] = src[1] * src[6];
  tmp[5] = src[2] * src[5];
  tmp[6] = src[0] * src[7];
  tmp[7] = src[3] * src[4];
  tmp[8] = src[0] * src[6];
  tmp[9] = src[2] * src[4];
  tmp[10] = src[0] * src[5];
  tmp[11] = src[1] * src[4];
  dst[8] = tmp[0] * src[13] + tmp[3] * src[14] + tmp[4] * src[15] - (tmp[1] * src[13] + tmp[2] * src[14] + tmp[5] * src[15]);
  dst[9] = tmp[1] * src[12] + tmp[6] * src[14] + tmp[9] * src[15] - (tmp[0] * src[12] + tmp[7] * src[14] + tmp[8] * src[15]);
  dst[10] = tmp[2] * src[12] + tmp[7] * src[13] + tmp[10] * src[15] - (tmp[3] * src[12] + tmp[6] * src[13] + tmp[11] * src[15]);
  dst[11] = tmp[5] * src[12] + tmp[8] * src[13] + tmp[11] * src[14] - (tmp[4] * src[12] + tmp[9] * src[13] + tmp[10] * src[14]);
  dst[12] = tmp[2] * src[10] + tmp[5] * src[11] + tmp[1] * src[9] - (tmp[4] * src[11] + tmp[0] * src[9] + tmp[3] * src[10]);
  dst[13] = tmp[8] * src[11] + tmp[0] * src[8] + tmp[7] * src[10] - (tmp[6] * src[10] + tmp[9] * src[11] + tmp[1] * src[8]);
  dst[14] = tmp[6] * src[9] + tmp[11] * src[11] + tmp[3] * src[8] - (tmp[10] * src[11] + tmp[2] * src[8] + tmp[7] * src[9]);
  dst[15] = tmp[10] * src[10] + tmp[4] * src[8] + tmp[9] * src[9] - (tmp[8] * src[9] + tmp[11] * src[10] + tmp[5] * src[8]);
  // Expansion along the first row, using the cofactors just found.
  const float det = src[0] * dst[0] + src[1] * dst[1] + src[2] * dst[2] + src[3] * dst[3];
  // Only an exact 0 is refused; a nearly singular matrix still passes and gives very large
  // elements.
  if (det == 0.0f) return 0;
  const float inv = 1.0f / det;
  // r is written only here, after all reads of m, so both may be the same array. For a scale by 2
  // on three axes, det is 8 and dst[0] is 4, giving 0.5.
  for (int i = 0; i < 16; ++i) r[ro + i] = dst[i] * inv;
  return 1;
}

}  // extern "C"
