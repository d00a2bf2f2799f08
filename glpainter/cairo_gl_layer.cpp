// The GL device and surfaces beside cairo. Surfaces are cairo image surfaces
// carrying a GL record as user data; cairo renders into their memory and
// cairo_gl_surface_swapbuffers composites that into the GL target.
#include "glpainter/cairo_gl_layer.h"

#include <cairo-pdf.h>
#include <string.h>

#include "glpainter/gl_objects.h"
#include "glpainter/gl_shaders.h"
#include "platform/ov_debug.h"
#include "platform/ov_glhooks.h"
#include "platform/ov_stdlib.h"

struct GLCairoDevice {
  // cairo's GL context
  cairo_status_t status;
  int32_t refs;  // 0 for the shared error devices
  void (*acquire)(GLCairoDevice*);
  void (*release)(GLCairoDevice*);
  void (*make_current)(GLCairoDevice*, cairo_surface_t*);
  void (*swap_buffers)(GLCairoDevice*, cairo_surface_t*);
  void (*destroy)(GLCairoDevice*);
  GLDispatch dispatch;
  cairo_surface_t* current_target;
  GLuint blitProgram, blitVertex, blitFragment;
  GLint blitPosition, blitTexCoord;
  GLuint blitTexture;
  // cairo's EGL device words: no EGL objects here.
  void* display;
  void* context;
  void* dummy_surface;
};

namespace {

struct GLSurfaceRecord;

// Set on the surface as MIME data: cairo drops a surface's MIME data on every
// change (drawing, flush, mark dirty), so its going tells that cairo drew.
struct DrawnProbe {
  GLSurfaceRecord* owner;  // null once the record is gone
};

struct GLSurfaceRecord {
  GLCairoDevice* device;
  cairo_surface_t* surface;  // the surface carrying this record
  int32_t width;
  int32_t height;
  GLuint texture;  // 0 for the window surface
  int ownsTexture;
  GLuint framebuffer;  // texture surfaces, made on first use
  void* eglSurface;    // always null
  // The three fields the system adds to every GL surface.
  int32_t screenHeight;
  int32_t screenWidth;
  int32_t canvasSize;
  DrawnProbe* probe;  // armed after a swap; null once cairo touched the surface
};

cairo_user_data_key_t sSurfaceKey;
const char kDrawnProbeType[] = "application/x-gl-layer-drawn";
const unsigned char kDrawnProbeByte = 1;

GLCairoDevice sErrorDevices[3] = {};
// Where the published dispatch moves when its device goes: the entry points
// stay valid for calls that still come (textures and painter released later).
GLDispatch sRetiredDispatch;

GLCairoDevice* sErrorDevice(cairo_status_t status) {
  int i = status == CAIRO_STATUS_NO_MEMORY ? 0 : status == CAIRO_STATUS_DEVICE_ERROR ? 1 : 2;
  GLCairoDevice* d = &sErrorDevices[i];
  d->status = status;
  return d;
}

bool sIsErrorDevice(const GLCairoDevice* d) { return d >= &sErrorDevices[0] && d < &sErrorDevices[3]; }

// The host made its context current and swaps buffers itself.
void gl_device_acquire(GLCairoDevice*) {}
void gl_device_release(GLCairoDevice*) {}
void gl_device_make_current(GLCairoDevice*, cairo_surface_t*) {}
void gl_device_swap_buffers(GLCairoDevice*, cairo_surface_t*) {}
void gl_device_destroy(GLCairoDevice*) {}

const char kBlitVertex[] =
    "attribute vec2 aPosition;\n"
    "attribute vec2 aTexCoor;\n"
    "varying vec2 vTextureCoord;\n"
    "void main() { gl_Position = vec4(aPosition, 0.0, 1.0); vTextureCoord = aTexCoor; }\n";
// cairo's ARGB32 words are B, G, R, A bytes in memory (little-endian hosts).
const char kBlitFragment[] =
    "precision mediump float;\n"
    "varying vec2 vTextureCoord;\n"
    "uniform sampler2D sTexture;\n"
    "void main() { gl_FragColor = texture2D(sTexture, vTextureCoord).bgra; }\n";

// Which column of the dispatch tables the current context takes; -1 when no
// usable context is current.
int sDispatchColumn() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) return -1;
  if (strncmp(version, "OpenGL ES", 9) == 0) {
    const char* p = version + 9;
    while (*p && (*p < '0' || *p > '9')) ++p;
    return *p >= '2' ? GL_DISPATCH_ES : -1;
  }
  if (version[0] >= '2') return GL_DISPATCH_CORE;
  const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (ext && strstr(ext, "GL_ARB_shader_objects") && strstr(ext, "GL_EXT_framebuffer_object")) return GL_DISPATCH_EXT;
  return -1;
}

// cairo's GL context initialisation: what the layer needs to carry drawing into GL.
cairo_status_t sContextInit(GLCairoDevice* d) {
  const GLDispatch& gl = d->dispatch;
  if (!gl.CreateShader || !gl.UseProgram || !gl.VertexAttribPointer || !gl.BindFramebuffer ||
      !gl.FramebufferTexture2D || !gl.GenFramebuffers || !gl.DeleteFramebuffers)
    return CAIRO_STATUS_DEVICE_ERROR;
  d->blitProgram = GLProgramCreate(&gl, kBlitVertex, kBlitFragment, &d->blitVertex, &d->blitFragment);
  if (!d->blitProgram) return CAIRO_STATUS_DEVICE_ERROR;
  d->blitPosition = gl.GetAttribLocation(d->blitProgram, "aPosition");
  d->blitTexCoord = gl.GetAttribLocation(d->blitProgram, "aTexCoor");
  glGenTextures(1, &d->blitTexture);
  return d->blitTexture ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_DEVICE_ERROR;
}

void sContextFini(GLCairoDevice* d) {
  const GLDispatch& gl = d->dispatch;
  if (d->blitProgram) gl.DeleteProgram(d->blitProgram);
  if (d->blitFragment) gl.DeleteShader(d->blitFragment);
  if (d->blitVertex) gl.DeleteShader(d->blitVertex);
  if (d->blitTexture) glDeleteTextures(1, &d->blitTexture);
}

void sDeviceRelease(GLCairoDevice* d) {
  if (!d || sIsErrorDevice(d) || --d->refs > 0) return;
  d->destroy(d);
  sContextFini(d);
  if (orvax_global_cairo_gl_dispatch == &d->dispatch) {
    sRetiredDispatch = d->dispatch;
    orvax_global_cairo_gl_dispatch = &sRetiredDispatch;
  }
  ov_free(d);
}

GLSurfaceRecord* sRecord(cairo_surface_t* surface) {
  if (!surface) return nullptr;
  return static_cast<GLSurfaceRecord*>(cairo_surface_get_user_data(surface, &sSurfaceKey));
}

void sProbeDropped(void* closure) {
  auto* probe = static_cast<DrawnProbe*>(closure);
  if (probe->owner) probe->owner->probe = nullptr;
  ov_free(probe);
}

// Arms the probe on a surface cairo has no pending work for (just flushed).
void sProbeArm(GLSurfaceRecord* r) {
  if (r->probe) return;
  auto* probe = static_cast<DrawnProbe*>(ov_malloc(sizeof(DrawnProbe)));
  if (!probe) return;  // unarmed reads as drawn: slower, never wrong
  probe->owner = r;
  if (cairo_surface_set_mime_data(r->surface, kDrawnProbeType, &kDrawnProbeByte, 1, sProbeDropped, probe) !=
      CAIRO_STATUS_SUCCESS) {
    // cairo may or may not have dropped it already: keep it unowned rather than free it twice.
    probe->owner = nullptr;
    return;
  }
  r->probe = probe;
}

// The smallest rectangle holding every pixel that is not fully transparent
// black; false when there is none. Transparent pixels leave the frame as it is
// under the blend, so nothing outside it needs carrying.
bool sDrawnRect(const unsigned char* pixels, int stride, int width, int height, int* rect) {
  auto row = [&](int y) { return reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(stride) * y); };
  auto rowEmpty = [&](int y) {
    const uint32_t* p = row(y);
    uint32_t any = 0;
    for (int x = 0; x < width; ++x) any |= p[x];
    return any == 0;
  };
  int top = 0;
  while (top < height && rowEmpty(top)) ++top;
  if (top == height) return false;
  int bottom = height - 1;
  while (rowEmpty(bottom)) --bottom;
  int left = width, right = -1;
  for (int y = top; y <= bottom; ++y) {
    const uint32_t* p = row(y);
    for (int x = 0; x < left; ++x)
      if (p[x]) {
        left = x;
        break;
      }
    for (int x = width - 1; x > right; --x)
      if (p[x]) {
        right = x;
        break;
      }
  }
  rect[0] = left;
  rect[1] = top;
  rect[2] = right + 1 - left;
  rect[3] = bottom + 1 - top;
  return true;
}

void sRecordFree(void* data) {
  auto* r = static_cast<GLSurfaceRecord*>(data);
  if (r->probe) r->probe->owner = nullptr;
  // A later surface may get the same address: it must not pass for the current target.
  if (r->device->current_target == r->surface) r->device->current_target = nullptr;
  if (r->framebuffer) r->device->dispatch.DeleteFramebuffers(1, &r->framebuffer);
  if (r->ownsTexture && r->texture) glDeleteTextures(1, &r->texture);
  sDeviceRelease(r->device);
  ov_free(r);
}

// Public cairo can make error surfaces of these two statuses only: a bad size
// reads as cairo's invalid size, everything else as a type mismatch.
cairo_surface_t* sErrorSurface(cairo_status_t status) {
  if (status == CAIRO_STATUS_INVALID_SIZE) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, -1);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  // Asking a non-PDF surface for a PDF setting puts it in the mismatch state.
  cairo_pdf_surface_restrict_to_version(s, CAIRO_PDF_VERSION_1_4);
  return s;
}

cairo_surface_t* sSurfaceCreate(GLCairoDevice* device, int width, int height, GLuint texture, int ownsTexture) {
  if (!device) return sErrorSurface(CAIRO_STATUS_SURFACE_TYPE_MISMATCH);
  if (device->status != CAIRO_STATUS_SUCCESS) return sErrorSurface(device->status);
  if (width <= 0 || height <= 0) return sErrorSurface(CAIRO_STATUS_INVALID_SIZE);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  auto* r = static_cast<GLSurfaceRecord*>(ov_malloc(sizeof(GLSurfaceRecord)));
  if (!r) {
    cairo_surface_destroy(s);
    return sErrorSurface(CAIRO_STATUS_NO_MEMORY);
  }
  memset(r, 0, sizeof(*r));
  r->device = device;
  r->surface = s;
  r->width = width;
  r->height = height;
  r->texture = texture;
  r->ownsTexture = ownsTexture;
  if (cairo_surface_set_user_data(s, &sSurfaceKey, r, sRecordFree) != CAIRO_STATUS_SUCCESS) {
    ov_free(r);
    cairo_surface_destroy(s);
    return sErrorSurface(CAIRO_STATUS_NO_MEMORY);
  }
  ++device->refs;
  return s;
}

}  // namespace

extern "C" {

GLCairoDevice* cairo_egl_device_create(void) {
  auto* d = static_cast<GLCairoDevice*>(ov_malloc(sizeof(GLCairoDevice)));
  if (!d) return sErrorDevice(CAIRO_STATUS_NO_MEMORY);
  memset(d, 0, sizeof(*d));
  d->refs = 1;
  d->acquire = gl_device_acquire;
  d->release = gl_device_release;
  d->make_current = gl_device_make_current;
  d->swap_buffers = gl_device_swap_buffers;
  d->destroy = gl_device_destroy;
  int column = sDispatchColumn();
  if (column < 0) {
    ov_free(d);
    return sErrorDevice(CAIRO_STATUS_DEVICE_ERROR);
  }
  GLDispatchFill(&d->dispatch, column, ov_tglGetProcAddress);
  cairo_status_t status = sContextInit(d);
  if (status != CAIRO_STATUS_SUCCESS) {
    sContextFini(d);
    ov_free(d);
    return sErrorDevice(status);
  }
  return d;
}

cairo_status_t cairo_gl_device_status(GLCairoDevice* device) {
  return device ? device->status : CAIRO_STATUS_NULL_POINTER;
}

void cairo_gl_device_destroy(GLCairoDevice* device) { sDeviceRelease(device); }

GLDispatch* cairo_gl_device_get_dispatch(GLCairoDevice* device) {
  return device && !sIsErrorDevice(device) ? &device->dispatch : nullptr;
}

void orvax_init_global_cairo_gl_dispatch(GLCairoDevice* device) {
  GLDispatch* d = cairo_gl_device_get_dispatch(device);
  if (d) orvax_global_cairo_gl_dispatch = d;
}

cairo_surface_t* cairo_gl_surface_create_for_egl(GLCairoDevice* device, int width, int height) {
  return sSurfaceCreate(device, width, height, 0, 0);
}

cairo_surface_t* cairo_gl_surface_create(GLCairoDevice* device, cairo_content_t content, int width, int height) {
  if (!device || device->status != CAIRO_STATUS_SUCCESS || width <= 0 || height <= 0)
    return sSurfaceCreate(device, width, height, 0, 0);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  GLTextureSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  cairo_surface_t* s = sSurfaceCreate(device, width, height, tex, 1);
  if (!sRecord(s)) glDeleteTextures(1, &tex);
  return s;
}

cairo_surface_t* cairo_gl_surface_create_for_texture(GLCairoDevice* device, cairo_content_t content,
                                                     unsigned int texture, int width, int height) {
  if (!texture && device && device->status == CAIRO_STATUS_SUCCESS)
    return sErrorSurface(CAIRO_STATUS_SURFACE_TYPE_MISMATCH);
  cairo_surface_t* s = sSurfaceCreate(device, width, height, texture, 0);
  if (GLSurfaceRecord* r = sRecord(s)) r->screenHeight = 0;
  return s;
}

void cairo_gl_surface_set_screen(cairo_surface_t* surface, int32_t screenWidth, int32_t screenHeight,
                                 int32_t canvasSize) {
  GLSurfaceRecord* r = sRecord(surface);
  if (!r) return;
  r->screenWidth = screenWidth;
  r->screenHeight = screenHeight;
  r->canvasSize = canvasSize;
}

int cairo_gl_surface_get_width(cairo_surface_t* surface) {
  GLSurfaceRecord* r = sRecord(surface);
  return r ? r->width : 0;
}

int cairo_gl_surface_get_height(cairo_surface_t* surface) {
  GLSurfaceRecord* r = sRecord(surface);
  return r ? r->height : 0;
}

int cairo_gl_surface_is_gl(cairo_surface_t* surface) { return sRecord(surface) ? 1 : 0; }

void _cairo_gl_context_set_destination(GLCairoDevice* context, cairo_surface_t* surface, int multisampling) {
  GLSurfaceRecord* r = sRecord(surface);
  if (!context || sIsErrorDevice(context) || !r) return;
  if (context->current_target == surface) return;
  const GLDispatch& gl = context->dispatch;
  if (!r->texture) {
    context->make_current(context, surface);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  } else {
    if (!r->framebuffer) {
      gl.GenFramebuffers(1, &r->framebuffer);
      gl.BindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
      gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, r->texture, 0);
    } else {
      gl.BindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
    }
  }
  int32_t vp[4] = {0, 0, r->width, r->height};
  if (r->screenHeight != 0 || !r->texture)
    GLCentredViewport(0, 0, r->width, r->height, r->screenWidth, r->screenHeight, vp);
  glViewport(vp[0], vp[1], vp[2], vp[3]);
  context->current_target = surface;
}

void cairo_gl_surface_swapbuffers(cairo_surface_t* surface) {
  GLSurfaceRecord* r = sRecord(surface);
  if (!r) return;
  GLCairoDevice* d = r->device;
  const GLDispatch& gl = d->dispatch;
  // Most frames draw nothing with cairo: the surface is still clear.
  if (r->probe) {
    d->current_target = nullptr;
    return;
  }
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  if (!pixels) return;
  const int stride = cairo_image_surface_get_stride(surface);
  int rect[4];
  if (!sDrawnRect(pixels, stride, r->width, r->height, rect)) {
    sProbeArm(r);
    d->current_target = nullptr;
    return;
  }
  const int x0 = rect[0], y0 = rect[1], x1 = rect[0] + rect[2], y1 = rect[1] + rect[3];

  GLint program = 0, arrayBuffer = 0, elementBuffer = 0, framebuffer = 0, activeTexture = 0, texture = 0;
  GLint viewport[4] = {0, 0, 0, 0}, blendSrc = GL_ONE, blendDst = GL_ZERO, blendSrcA = GL_ONE, blendDstA = GL_ZERO;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
  glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrc);
  glGetIntegerv(GL_BLEND_DST_RGB, &blendDst);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcA);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstA);
  GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE),
            scissor = glIsEnabled(GL_SCISSOR_TEST);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);

  d->current_target = nullptr;
  _cairo_gl_context_set_destination(d, surface, 0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glBindTexture(GL_TEXTURE_2D, d->blitTexture);
  GLTextureSampling(GL_NEAREST, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The rows that hold drawing, whole (ARGB32 rows have no padding): texture
  // row 0 is image row y0.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, r->width, rect[3], 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels + static_cast<size_t>(stride) * y0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  // Only the drawn rectangle, on pixel edges of the surface-sized viewport, so
  // each pixel samples the texel it always did. Image row 0 is the top: on the
  // window it goes to the top of the viewport; in a texture it goes to row 0,
  // as uploaded images do.
  const float w = static_cast<float>(r->width), h = static_cast<float>(r->height);
  auto ndcX = [&](int x) { return 2.0f * static_cast<float>(x) / w - 1.0f; };
  auto ndcY = [&](int y) {
    return r->texture ? 2.0f * static_cast<float>(y) / h - 1.0f : 1.0f - 2.0f * static_cast<float>(y) / h;
  };
  const float s0 = static_cast<float>(x0) / w, s1 = static_cast<float>(x1) / w;
  const float positions[8] = {ndcX(x0), ndcY(y0), ndcX(x0), ndcY(y1), ndcX(x1), ndcY(y0), ndcX(x1), ndcY(y1)};
  const float texCoords[8] = {s0, 0, s0, 1, s1, 0, s1, 1};
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl.UseProgram(d->blitProgram);
  gl.VertexAttribPointer(d->blitPosition, 2, GL_FLOAT, GL_FALSE, 8, positions);
  gl.VertexAttribPointer(d->blitTexCoord, 2, GL_FLOAT, GL_FALSE, 8, texCoords);
  gl.EnableVertexAttribArray(d->blitPosition);
  gl.EnableVertexAttribArray(d->blitTexCoord);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl.DisableVertexAttribArray(d->blitPosition);
  gl.DisableVertexAttribArray(d->blitTexCoord);

  // The next batch starts from a clear surface, as drawing straight into the frame would.
  for (int y = y0; y < y1; ++y)
    memset(pixels + static_cast<size_t>(stride) * y + 4 * x0, 0, 4 * static_cast<size_t>(x1 - x0));
  cairo_surface_mark_dirty_rectangle(surface, x0, y0, x1 - x0, y1 - y0);
  sProbeArm(r);

  gl.UseProgram(program);
  gl.BindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glBindTexture(GL_TEXTURE_2D, texture);
  glActiveTexture(activeTexture);
  glBlendFuncSeparate(blendSrc, blendDst, blendSrcA, blendDstA);
  if (!blend) glDisable(GL_BLEND);
  if (depth) glEnable(GL_DEPTH_TEST);
  if (cull) glEnable(GL_CULL_FACE);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  d->current_target = nullptr;
}

}  // extern "C"
