// 4 x 4 matrix arithmetic of the view transform and the painter: column-major
// f32 arrays, element (row r, column c) at 4c + r, each taken with an offset.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void glpt_mu_setIdentityM(float* m);
void glpt_mu_multiplyMM(float* r, int32_t ro, const float* a, int32_t ao, const float* b, int32_t bo);
void glpt_mu_multiplyMV(float* r, int32_t ro, const float* m, int32_t mo, const float* v, int32_t vo);
void glpt_mu_translateM(float* m, int32_t mo, float x, float y, float z);
void glpt_mu_scaleM(float* m, int32_t mo, float x, float y, float z);
void glpt_mu_setRotateM(float* m, int32_t mo, float angle, float x, float y, float z);
void glpt_mu_rotateM(float* m, int32_t mo, float angle, float x, float y, float z);
float glpt_mu_length(float x, float y, float z);
void glpt_mu_frustumM(float* m, int32_t mo, float left, float right, float bottom, float top, float near, float far);
void glpt_mu_orthoM(float* m, int32_t mo, float left, float right, float bottom, float top, float near, float far);
void glpt_mu_setLookAtM(float* m, int32_t mo, float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                        float centerZ, float upX, float upY, float upZ);
void glpt_mu_transposeM(float* r, int32_t ro, const float* m, int32_t mo);
// 1, or 0 when the determinant is exactly 0 (r untouched).
int32_t glpt_mu_invertM(float* r, int32_t ro, const float* m, int32_t mo);

#ifdef __cplusplus
}
#endif
