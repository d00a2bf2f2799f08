// Matrix utilities against hand-worked values.
#include "mapcore/transform/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Both arrays are column-major, so element 4 * c + r is column c, row r. The type of want admits
// only arrays of sixteen floats, but m is a bare pointer and must have sixteen readable floats
// behind it.
void expectMatrix(const float* m, const float (&want)[16], float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], tol) << "element " << i;
}

TEST(GlMatrix, RotationAboutZMapsXOntoY) {
  float m[16], v[4] = {1, 0, 0, 1}, r[4];
  // The rotation replaces whatever m holds, so m needs no identity first. At 90 degrees about z
  // the vector (1, 0, 0, 1) must become (0, 1, 0, 1), with w unchanged.
  glpt_mu_setRotateM(m, 0, 90, 0, 0, 1);
  glpt_mu_multiplyMV(r, 0, m, 0, v, 0);
  EXPECT_NEAR(r[0], 0, 1e-6);
  EXPECT_NEAR(r[1], 1, 1e-6);
  EXPECT_NEAR(r[2], 0, 1e-6);
  EXPECT_NEAR(r[3], 1, 1e-6);
  // A non-unit axis is normalised to the same matrix.
  float n[16];
  glpt_mu_setRotateM(n, 0, 90, 0, 0, 2);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(n[i], m[i], 1e-6) << i;
}

TEST(GlMatrix, RotationTableOfAxes) {
  struct Case {
    float x, y, z;
    float v[3];
    float want[3];
  } cases[] = {
      {1, 0, 0, {0, 1, 0}, {0, 0, 1}},
      {0, 1, 0, {0, 0, 1}, {1, 0, 0}},
      {0, 0, 1, {1, 0, 0}, {0, 1, 0}},
  };
  // Each row turns one axis into the next: y to z about x, z to x about y, x to y about z. A sign
  // slip in the terms of one axis therefore fails its own row.
  for (const Case& c : cases) {
    float m[16], r[4];
    glpt_mu_setRotateM(m, 0, 90, c.x, c.y, c.z);
    const float v[4] = {c.v[0], c.v[1], c.v[2], 1};
    glpt_mu_multiplyMV(r, 0, m, 0, v, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], c.want[i], 1e-6) << c.x << c.y << c.z << " component " << i;
  }
  // A general axis: 120 degrees about the diagonal cycles the axes.
  float m[16], r[4];
  const float v[4] = {1, 0, 0, 1};
  // The axis (1, 1, 1) is not of unit length either, so this case needs the normalisation as well
  // as the general formula.
  glpt_mu_setRotateM(m, 0, 120, 1, 1, 1);
  glpt_mu_multiplyMV(r, 0, m, 0, v, 0);
  EXPECT_NEAR(r[0], 0, 1e-5);
  EXPECT_NEAR(r[1], 1, 1e-5);
  EXPECT_NEAR(r[2], 0, 1e-5);
}

TEST(GlMatrix, FrustumOfThePainter) {
  const float h = 230.94011f / (1000.0f / 800.0f);
  float m[16];
  glpt_mu_frustumM(m, 0, -230.94011f, 230.94011f, -h, h, 400, 1000);
  // Planes placed symmetrically about the centre leave no skew terms, so m[8] and m[9] are zero.
  EXPECT_FLOAT_EQ(m[8], 0);
  EXPECT_FLOAT_EQ(m[9], 0);
  // With near 400 and far 1000, m[10] is -(1000 + 400) / 600 and m[14] is -2 x 1000 x 400 / 600,
  // about -1333.33.
  EXPECT_NEAR(m[10], -1400.0f / 600.0f, 1e-5);
  EXPECT_NEAR(m[14], -800000.0f / 600.0f, 1e-2);
  // These two elements make clip w equal to -z, which is what produces the perspective division.
  EXPECT_FLOAT_EQ(m[11], -1);
  EXPECT_FLOAT_EQ(m[15], 0);
  EXPECT_NEAR(m[0], 800 / (2 * 230.94011f), 1e-5);
}

TEST(GlMatrix, InvertOfSingularLeavesResultUntouched) {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Zeroing row 2 in every column makes the determinant zero.
  for (int c = 0; c < 4; ++c) m[4 * c + 2] = 0;  // row 2 all zero
  float r[16];
  // The value 7 is a marker: if it survives in every element, the failing inversion returned
  // before writing to the result.
  for (float& x : r) x = 7;
  EXPECT_EQ(glpt_mu_invertM(r, 0, m, 0), 0);
  for (float x : r) EXPECT_EQ(x, 7);
}

TEST(GlMatrix, InvertTimesSourceIsIdentity) {
  float m[16], inv[16], prod[16];
  // The rotation sets m, then the translation and scale multiply onto it. The uneven scale
  // matters, as the inverse can then not be had by transposing the rotation part.
  glpt_mu_setRotateM(m, 0, 37, 0.3f, -0.5f, 0.8f);
  glpt_mu_translateM(m, 0, 5, -7, 11);
  glpt_mu_scaleM(m, 0, 2, 3, 0.5f);
  ASSERT_EQ(glpt_mu_invertM(inv, 0, m, 0), 1);
  glpt_mu_multiplyMM(prod, 0, m, 0, inv, 0);
  const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  expectMatrix(prod, id, 1e-4f);
}

TEST(GlMatrix, LookAtOfTheDefaultCamera) {
  float m[16];
  // From (0, 0, 800) towards the origin with y up, the axes keep their directions and only a shift
  // of -800 in z remains.
  glpt_mu_setLookAtM(m, 0, 0, 0, 800, 0, 0, 0, 0, 1, 0);
  const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -800, 1};
  expectMatrix(m, want);
}

TEST(GlMatrix, MultiplyMayWriteIntoAnInput) {
  float a[16], b[16], expect[16];
  glpt_mu_setIdentityM(a);
  glpt_mu_translateM(a, 0, 1, 2, 3);
  glpt_mu_setRotateM(b, 0, 30, 0, 0, 1);
  // The expected product must be taken first, while a still holds the left factor. The next call
  // overwrites a, and would give other values if it wrote elements that it still had to read.
  glpt_mu_multiplyMM(expect, 0, a, 0, b, 0);
  glpt_mu_multiplyMM(a, 0, a, 0, b, 0);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a[i], expect[i]);
}

TEST(GlMatrix, TranslateScaleTransposeOrthoAndOffsets) {
  // The matrix lives at offset 4 and the four floats before it are never set, so a function that
  // ignores its offset works on the wrong elements.
  float m[20];
  glpt_mu_setIdentityM(m + 4);
  glpt_mu_translateM(m, 4, 3, 4, 5);
  glpt_mu_scaleM(m, 4, 2, 2, 2);
  const float v[4] = {1, 1, 1, 1};
  float r[4];
  glpt_mu_multiplyMV(r, 0, m, 4, v, 0);
  // The scale was applied last and so acts first on the vector: 1 x 2 + 3 = 5, then 6 and 7.
  EXPECT_FLOAT_EQ(r[0], 5);
  EXPECT_FLOAT_EQ(r[1], 6);
  EXPECT_FLOAT_EQ(r[2], 7);
  float t[16];
  glpt_mu_transposeM(t, 0, m, 4);
  // Transposing moves the translation from elements 12 to 14 into 3, 7 and 11.
  EXPECT_FLOAT_EQ(t[3], 3);
  EXPECT_FLOAT_EQ(t[7], 4);
  EXPECT_FLOAT_EQ(t[11], 5);
  float o[16];
  glpt_mu_orthoM(o, 0, -2, 2, -1, 1, 1, 3);
  // For near 1 and far 3 the depth terms are -2 / (3 - 1) = -1 and -(3 + 1) / (3 - 1) = -2.
  const float want[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -2, 1};
  expectMatrix(o, want);
  EXPECT_FLOAT_EQ(glpt_mu_length(3, 4, 12), 13);
}

}  // namespace
