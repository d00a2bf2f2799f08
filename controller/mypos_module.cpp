/*
 * Keeps the device's fix and two markers as Mercator points and draws them whenever the map sends
 * its draw event. Commands write the state, InitView picks what the current view shows, and a
 * self-renewing timer asks the map for a redraw as long as the redraw flag is set. Textures load
 * on the first draw or update event after an init event, so drawing code must cope with empty
 * slots. Bubble requests go the other way, to the manager, with strings that live for the length
 * of the call. The map holds the address of the control record inside the module, so the module
 * must stay in place until Destroy has cancelled it.
 */
#include "controller/mypos_module.h"

#include <string.h>

#include "controller/hub_messages.h"
#include "controller/mnc_common.h"
#include "controller/module_manager.h"
#include "glpainter/gl_painter_draw.h"
#include "glpainter/gl_rect_primitive.h"
#include "glpainter/mypos_primitive.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map_options.h"
#include "mapcore/saturate.h"
#include "platform/ov_time.h"
#include "platform/resource/universal_tool_resource.h"

namespace {

constexpr const char* kLogicPackage = "res/logic/logic.rs";
constexpr int32_t kBubbleTitle = 2032;
constexpr const char* kBubbleText = "点击查看详情";
// Indexed by the MCMYPOS_TEX_ slots, so the order here must follow that enum. MCMyposition_MapInit
// skips an id of 0 and the slot stays null.
constexpr uint16_t kTextureIds[MCMYPOS_TEX_COUNT] = {3000, 3001, 3002, 3003, 2003, 2004, 2043, 0};

constexpr uint16_t kMsgCourseQuery = MCMYPOS_MSG_COURSE_QUERY, kMsgBubbleNear = MCMYPOS_MSG_BUBBLE_NEAR,
                   kMsgBubbleAt = MCMYPOS_MSG_BUBBLE_AT, kMsgBubbleQuery = MCMYPOS_MSG_BUBBLE_QUERY;

// The cast holds because header is the first member of MCMyposition; moving that member would
// break every command and view call.
MCMyposition* sSelf(MNCModule* module) { return reinterpret_cast<MCMyposition*>(module); }

bool sIsSet(const MypositionMark& mark) { return mark.x != 0 && mark.y != 0; }

int sSend(MCMyposition* m, uint16_t message, MNCWord a = 0, MNCWord b = 0, MNCWord c = 0) {
  return MCMyposition_ManagerCallback(m, message, a, b, c, 0, 0);
}

// Message 5: a bubble may open only when the answer cleared the flag.
bool sBubbleAllowed(MCMyposition* m) {
  // Starting at 1 means that a manager which leaves the byte alone refuses the bubble.
  uint8_t flag = 1;
  sSend(m, kMsgBubbleQuery, reinterpret_cast<MNCWord>(&flag));
  return flag == 0;
}

// Inclusive on all four edges, in 64 bits so a wide margin cannot wrap.
bool sInside(const _Point& p, int64_t margin, int64_t width, int64_t height) {
  // With a margin of 30 and a width of 480, x passes from -30 to 510.
  return p.x >= -margin && p.y >= -margin && p.x <= width + margin && p.y <= height + margin;
}

// An item can exist without a usable image: a GL texture name of 0 stands for no texture, so the
// item is then skipped.
bool sUsable(const MNCResTexture* t) { return t && t->texture && gltexGetTexture(t->texture) != 0; }

// The whole image of a texture item with its top-left corner at (x, y) in the current matrix.
void sDrawItem(GLPainter* painter, const MNCResTexture* item, float x, float y) {
  glptDrawTexture(painter, x, y, item->width, item->height, item->texture, 0, 0, item->width, item->height);
}

void sFreeBubble(PoiBubbleInfo* info) {
  ov_free(info->name);
  ov_free(info->title);
  ov_free(info->text);
  ov_free(info->address);
  // Clearing the record leaves no pointer to a freed string behind.
  memset(info, 0, sizeof *info);
}

// The bubble record of the own fix: title from the logic package, the fixed
// text, the fix and its accuracy. False (nothing to free) without the package.
bool sFillBubble(MCMyposition* m, PoiBubbleInfo* info) {
  // Fields not filled below must be null or 0, because sFreeBubble passes all four strings to
  // ov_free and the receiver reads the whole record.
  memset(info, 0, sizeof *info);
  ResourcePackage* package = UniversalTool_ResourceOpen(kLogicPackage);
  if (!package) return false;
  info->title = UniversalTool_ResourceWstr(package, kBubbleTitle);
  UniversalTool_ResourceClose(package);
  // The byte count is an upper bound for the converted text, as a UTF-8 character takes one byte
  // or more. Here six characters of three bytes make 18, so 19 units are reserved while six and a
  // terminator are needed.
  const int32_t units = static_cast<int32_t>(strlen(kBubbleText)) + 1;
  info->text = static_cast<ov_wchar*>(ov_calloc(units, sizeof(ov_wchar)));
  if (info->text) ov_utftouni(kBubbleText, 0, info->text, units);
  info->radius = m->own.radius;
  // The position is converted back from the stored Mercator point, so the bubble names the place
  // where the icon is drawn and not the raw record.
  const _Mercator fix{m->own.x, m->own.y};
  const _Position position = MercatorToPosition(&fix);
  info->longitude = position.longitude;
  info->latitude = position.latitude;
  return true;
}

// Message 3 (a bubble at the tapped icon) carries the offset by address;
// message 2 carries it by value, with the address of a zero byte.
int sSendBubble(MCMyposition* m, uint16_t message, PoiBubbleInfo* info, uint16_t offset) {
  return MNCHub_SendBubble(&m->header, message, info, offset);
}

// Updates the accuracy circle's pixel radius; the GL buffer is rebuilt only
// when the whole number of pixels changes.
void sMatchMapScaleForRadius(MCMyposition* m, int32_t radius) {
  MapOptions* options = MapGetMapOptions(m->header.map);
  MapConfig* config = options ? MapOptionsGetMapConfig(options) : nullptr;
  ScreenOptions* screen = options ? MapOptionsGetScreenOptions(options) : nullptr;
  const MapScale* scale = config && screen ? MapConfigScale(config, screen->scaleId) : nullptr;
  // Written as a negated comparison so that a NaN is turned away along with zero and negative
  // values, before the division below. The old radius and buffer then stay in use.
  if (!scale || !(scale->dpp > 0.0)) return;
  // For example radius 50, zoom 100 and dpp 5 give 500 * 1.0 / 5 = 100 pixels.
  const double px = (radius * 10.0) * (screen->zoom / 100.0) / scale->dpp;
  // The buffer test comes first because MCMyposition_MapFini drops the buffer but keeps
  // pixelRadius: without it an unchanged radius would leave the circle missing after a reload.
  if (m->circleBuffer && mapcore::saturate<uint32_t>(px) == mapcore::saturate<uint32_t>(m->pixelRadius)) return;
  m->pixelRadius = px;
  // The pointer is nulled before the painter is asked for. With no painter the circle is skipped
  // and the next draw tries again.
  glbufDestroy(m->circleBuffer);
  m->circleBuffer = nullptr;
  if (GLPainter* painter = MNCCommon_GetGLPainter(m->header.map))
    m->circleBuffer = glptCreateBufferOfMyPosCircle(painter, static_cast<float>(px));
}

void sDrawIcon(MCMyposition* m, GLPainter* painter, uint16_t width, uint16_t height) {
  const _Mercator fix{m->own.x, m->own.y};
  const _Point p = MNCCommon_MercatorToPoint(m->header.map, &fix);
  // Must run before the margin is worked out, since it refreshes pixelRadius for the current scale
  // and zoom.
  sMatchMapScaleForRadius(m, m->own.radius);
  // A circle can reach into the screen while its centre is outside. With a radius of 100 pixels a
  // fix at x = -80 is still drawn; without the circle it is not.
  const int64_t margin = m->showCircle ? static_cast<int64_t>(mapcore::saturate<int32_t>(m->pixelRadius)) : 0;
  if (!sInside(p, margin, width, height)) {
    // The timer stops asking for redraws while there is nothing to see. A later draw that finds
    // the fix in range, say after the map has moved, sets the flag again.
    m->redraw = 0;
    return;
  }
  m->redraw = 1;
  if (!painter) return;
  if (m->showCircle && m->circleBuffer) {
    // The circle draw keeps whatever target and viewport it finds: give it the
    // painter's, as every textured draw sets them for itself.
    GLPainterBindTarget(painter);
    glptSetView(painter, 0, 0, static_cast<int32_t>(painter->viewWidth), static_cast<int32_t>(painter->viewHeight));
    glptPushMatrix(painter);
    glptTranslate(painter, p.x, p.y);
    glptDrawMyPosCircleWithBuffer(painter, m->circleBuffer, 0, 0.0f, 0.43137255f, 1.0f, 0.1f, 0.38431373f, 0.6627451f,
                                  0.9843137f, 1.0f);
    glptPopMatrix(painter);
  }
  const MNCResTexture* icon = nullptr;
  bool rotate = false;
  // Types 0 and 1 turn the image by the heading and type 2 draws it upright. A higher type leaves
  // icon null, so the circle is drawn alone.
  if (m->drawType <= 1) {
    // Both blink images must be usable, otherwise neither is shown; type 2 below checks just the
    // image of the current phase.
    if (sUsable(m->textures[MCMYPOS_TEX_ICON]) && sUsable(m->textures[MCMYPOS_TEX_ICON_BLINK]))
      icon = m->textures[m->blinkPhase ? MCMYPOS_TEX_ICON : MCMYPOS_TEX_ICON_BLINK];
    rotate = true;
  } else if (m->drawType == 2) {
    icon = m->textures[m->blinkPhase ? MCMYPOS_TEX_DOT : MCMYPOS_TEX_DOT_BLINK];
    if (!sUsable(icon)) icon = nullptr;
  }
  if (!icon) return;
  glptPushMatrix(painter);
  // The origin moves to the fix first, then the heading turns the axes, and the image starts at
  // minus half its size. Its centre therefore stays on the fix at any heading: a 48 by 48 image is
  // drawn from (-24, -24). Swapping the two calls would swing the icon around the screen's origin.
  glptTranslate(painter, p.x, p.y);
  if (rotate) glptRotate(painter, static_cast<float>(m->own.heading), 0, 0);
  sDrawItem(painter, icon, static_cast<float>(-(icon->width / 2)), static_cast<float>(-(icon->height / 2)));
  glptPopMatrix(painter);
}

// A marker's image hangs from its point one third across and four fifths down.
void sDrawMarker(MCMyposition* m, GLPainter* painter, const MypositionMark& mark, const MNCResTexture* item,
                 uint16_t width, uint16_t height) {
  if (!painter || !sUsable(item) || !sIsSet(mark)) return;
  const _Mercator point{mark.x, mark.y};
  const _Point q = MNCCommon_MercatorToPoint(m->header.map, &point);
  // The marker's point decides, not its image, so there is no margin here.
  if (!sInside(q, 0, width, height)) return;
  glptPushMatrix(painter);
  // Integer arithmetic: a 30 by 50 image for the point (100, 200) has its corner at (100 - 10, 200
  // - 40) = (90, 160).
  sDrawItem(painter, item, static_cast<float>(q.x - item->width / 3), static_cast<float>(q.y - 4 * item->height / 5));
  glptPopMatrix(painter);
}

// Commands 2 and 4: take the fix, then perhaps open the bubble at the icon.
int sUpdateAndMaybeBubble(MCMyposition* m, const _GpsDetailInfo* info, uint8_t quiet) {
  if (!info || !m->header.map) return 0;
  // The fix is stored before the bubble is considered, because MCMyposition_ShowMypositionBubble
  // measures against it and refuses while it is unset.
  MCMyposition_SetMypositionGPSInfo(m, info);
  // The result 1 says that the fix was taken; it does not tell whether a bubble was requested.
  if (quiet || !m->bubbleOnUpdate) return 1;
  if (!sBubbleAllowed(m)) return 1;
  const _Position position{mapcore::saturate<int32_t>(info->lon), mapcore::saturate<int32_t>(info->lat)};
  const _Point point = MNCCommon_PositionToPoint(m->header.map, &position);
  // The point comes from the same record as the stored fix, so it falls on the icon and passes the
  // hit test. Flag 0 selects kMsgBubbleAt.
  MCMyposition_ShowMypositionBubble(m, &point, 0);
  return 1;
}

int sSetMark(MCMyposition* m, MypositionMark* target, MNCWord source) {
  if (!m->header.map || !source) return 0;
  // The word is the address of a whole MypositionMark. The block is copied, so the sender may
  // reuse its own afterwards.
  memcpy(target, reinterpret_cast<const MypositionMark*>(source), sizeof *target);
  return 1;
}

struct ViewFlags {
  uint8_t icon, circle, marker1, marker2, bubble;
};

// The braces follow the field order of ViewFlags. View 1 alone lets an update open a bubble, views
// 4 and 5 show the markers, and view 5 shows them without icon and circle. View 8 and unlisted
// numbers show nothing.
ViewFlags sFlagsOfView(uint32_t view) {
  switch (view) {
    case 1:
      return {1, 1, 0, 0, 1};
    case 2:
    case 3:
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
      return {1, 1, 0, 0, 0};
    case 4:
      return {1, 1, 1, 1, 0};
    case 5:
      return {0, 0, 1, 1, 0};
    default:
      return {0, 0, 0, 0, 0};
  }
}

}  // namespace

extern "C" {

MCMyposition* MCMyposition_Create(Map* map, MNCManagerCallbackFn managerCallback, MNCManager* manager) {
  if (!map || !managerCallback || !manager) return nullptr;
  // Zeroed memory leaves the show flags off and the texture slots null, so nothing is drawn until
  // MCMyposition_InitView has chosen a view.
  auto* m = static_cast<MCMyposition*>(ov_calloc(1, sizeof(MCMyposition)));
  if (!m) return nullptr;
  m->header.map = map;
  m->header.type = MNC_MODULE_MYPOSITION;
  m->header.Command = MCMyposition_Command;
  m->header.Event = MCMyposition_Event;
  m->header.InitView = MCMyposition_InitView;
  m->header.BackGround = MCMyposition_BackGround;
  m->header.managerCallback = managerCallback;
  m->header.manager = manager;
  m->blinkPhase = 1;
  m->lastBlink = ov_clock();
  m->redraw = 1;
  m->control.owner = m;
  m->control.controlId = MapApplyControlID(map);
  m->control.group = 1;
  m->control.kindBits = 1;
  m->control.handler = MCMyposition_Mapcallback;
  m->control.enabled = 1;
  m->control.drawOrder = 10;
  m->redrawTimer = ov_tmrcreate();
  // On failure just the timer and the memory need undoing, as the map has not taken the control. A
  // control registered before another step that can fail would have to be cancelled here too.
  if (!m->redrawTimer || !Map_Control(map, &m->control)) {
    if (m->redrawTimer) ov_tmrdestroy(m->redrawTimer);
    ov_free(m);
    return nullptr;
  }
  // Started last, once the map has accepted the control, so the first tick finds a finished
  // module.
  ov_tmrstart(m->redrawTimer, MCMYPOS_REDRAW_MS, MCMyposition_sTimerFn, m);
  return m;
}

void MCMyposition_Destroy(MCMyposition* m) {
  if (!m) return;
  // The timer goes first: its callback holds the module's address and must not run once the memory
  // is gone.
  if (m->redrawTimer) ov_tmrdestroy(m->redrawTimer);
  // The map must not keep a control record that is about to be freed.
  MapControlRegisterCancel(m->header.map, &m->control);
  // Runs before the free and reaches the resource manager through header.manager, so the manager
  // must outlive the module.
  MCMyposition_MapFini(m);
  ov_free(m);
}

int MCMyposition_Event(MNCModule*, int, int, _Point*, MNCWord, MNCWord, MNCWord, MNCWord) { return 0; }

int MCMyposition_BackGround(MNCModule* module, uint8_t) { return module ? 1 : 0; }

int MCMyposition_ManagerCallback(MCMyposition* module, uint16_t message, MNCWord a, MNCWord b, MNCWord c, MNCWord d,
                                 MNCWord e) {
  return module ? Module_Callback(&module->header, message, a, b, c, d, e) : 0;
}

int MCMyposition_Mapcallback(void* owner, uint32_t message, void*) {
  auto* m = static_cast<MCMyposition*>(owner);
  if (!m) return 0;
  switch (message) {
    case MAP_EVENT_DRAW:
      // The first draw after an init event spends itself on loading the textures; the icon can
      // appear from the next draw on.
      if (m->initialised) {
        MCMyposition_Draw(m);
      } else {
        m->initialised = 1;
        MCMyposition_MapInit(m);
      }
      break;
    case MAP_EVENT_UPDATE:
      if (!m->initialised) {
        m->initialised = 1;
        MCMyposition_MapInit(m);
      }
      break;
    // Clearing the flag is what arms the next load. A fini event releases the textures but does
    // not touch the flag, so they come back after another init.
    case MAP_EVENT_INIT:
      m->initialised = 0;
      break;
    case MAP_EVENT_FINI:
      MCMyposition_MapFini(m);
      break;
    default:
      break;
  }
  return 0;
}

void MCMyposition_MapInit(MCMyposition* m) {
  if (!m) return;
  // A second init without fini must not take a second use of every texture.
  MCMyposition_MapFini(m);
  MNCResourceMgr* resources = MNCManager_GetResourceMgr(m->header.manager);
  // The slots stay null and the draw code passes over them. The caller has already set
  // initialised, so loading is not tried again before the next init event.
  if (!resources) return;
  for (int i = 0; i < MCMYPOS_TEX_COUNT; ++i)
    if (kTextureIds[i]) m->textures[i] = MNCResourceMgr_CreateGLTexture(resources, kTextureIds[i]);
}

void MCMyposition_MapFini(MCMyposition* m) {
  if (!m) return;
  MNCResourceMgr* resources = MNCManager_GetResourceMgr(m->header.manager);
  // Taken by reference so that the null below lands in the array; a second call then finds nothing
  // left to release.
  for (MNCResTexture*& texture : m->textures) {
    if (texture) MNCResourceMgr_DestoryGLTexture(resources, texture);
    texture = nullptr;
  }
  glbufDestroy(m->circleBuffer);
  m->circleBuffer = nullptr;
}

void MCMyposition_Draw(MCMyposition* m) {
  if (!m) return;
  const uint32_t now = ov_clock();
  // The phase flips once 800 ms or more have passed, about every 20 timer ticks of 40 ms.
  if (MNCCommon_GetClockDiff(m->lastBlink, now) > MCMYPOS_BLINK_MS - 1) {
    m->blinkPhase = m->blinkPhase ? 0 : 1;
    // Counting restarts from this draw rather than from the due time, so a long pause causes one
    // flip and not a burst of them.
    m->lastBlink = now;
  }
  Map* map = m->header.map;
  if (!map) return;
  GLPainter* painter = MNCCommon_GetGLPainter(map);
  const uint16_t width = MNCCommon_GetMapScreenWidth(map), height = MNCCommon_GetMapScreenHeight(map);
  // The icon is drawn before the markers, which therefore lie over it.
  if (m->showIcon && sIsSet(m->own)) sDrawIcon(m, painter, width, height);
  if (m->showMarker1) sDrawMarker(m, painter, m->marker1, m->textures[MCMYPOS_TEX_MARKER1], width, height);
  if (m->showMarker2) sDrawMarker(m, painter, m->marker2, m->textures[MCMYPOS_TEX_MARKER2], width, height);
}

int MCMyposition_SetMypositionGPSInfo(MCMyposition* m, const _GpsDetailInfo* info) {
  if (!m || !info) return 0;
  const _Position position{mapcore::saturate<int32_t>(info->lon), mapcore::saturate<int32_t>(info->lat)};
  const _Mercator mercator = PositionToMercator(&position);
  m->own.x = mercator.x;
  m->own.y = mercator.y;
  m->own.radius = mapcore::saturate<int32_t>(info->radius);
  m->own.speed = info->speed;
  // The heading has two sources and this query chooses between them. A nonzero answer, or view 5,
  // takes the record's course; otherwise the old heading stays and command MCMYPOS_CMD_HEADING
  // supplies it. In view 5 the manager is not asked.
  if (m->view == 5 || sSend(m, kMsgCourseQuery) != 0)
    m->own.heading = static_cast<double>(mapcore::saturate<int32_t>(info->course));
  return 1;
}

uint16_t MCMyposition_GetMCMyposHeight(MCMyposition* m) {
  if (!m) return 0;
  // The height is that of the first blink image whatever the phase, and 0 while the textures are
  // not loaded.
  const MNCResTexture* t = m->textures[m->drawType == 2 ? MCMYPOS_TEX_DOT : MCMYPOS_TEX_ICON];
  return t ? t->height : 0;
}

void MCMyposition_SetMyposDrawType(MCMyposition* m, uint32_t type) {
  if (m) m->drawType = type;
}

int MCMyposition_ShowMypositionBubble(MCMyposition* m, const _Point* point, int flag) {
  if (!m || !m->header.map || !point || !sIsSet(m->own)) return 0;
  const _Mercator fix{m->own.x, m->own.y};
  const _Point icon = MNCCommon_MercatorToPoint(m->header.map, &fix);
  // An icon at (200, 300) gives a square from (160, 260) with sides of 80. Saturation keeps a
  // far-off icon from wrapping round in 16 bits and landing near the tapped point.
  const MNCRect square{mapcore::saturate<int16_t>(icon.x - MCMYPOS_BUBBLE_HALF),
                       mapcore::saturate<int16_t>(icon.y - MCMYPOS_BUBBLE_HALF), 2 * MCMYPOS_BUBBLE_HALF,
                       2 * MCMYPOS_BUBBLE_HALF};
  if (!MNCCommon_IsPointInRect(point, &square)) return 0;
  PoiBubbleInfo info;
  if (!sFillBubble(m, &info)) return 0;
  // A 48 pixel image gives 6. Images under 8 pixels and unloaded textures give 0, and then no
  // request goes out.
  const uint16_t offset = static_cast<uint16_t>(MCMyposition_GetMCMyposHeight(m) / 8);
  int sent = 0;
  if (offset != 0) {
    sSendBubble(m, flag ? kMsgBubbleNear : kMsgBubbleAt, &info, offset);
    sent = 1;
  }
  sFreeBubble(&info);
  return sent;
}

void MCMyposition_ClickLocationBtnShowBubble(MCMyposition* m) {
  // This path has no tap point and no hit test, so it asks for a record from command
  // MCMYPOS_CMD_GPS_INFO instead. It also sends when the offset is 0.
  if (!m || !m->hasGpsInfo) return;
  if (!sBubbleAllowed(m)) return;
  PoiBubbleInfo info;
  if (!sFillBubble(m, &info)) return;
  sSendBubble(m, kMsgBubbleNear, &info, static_cast<uint16_t>(MCMyposition_GetMCMyposHeight(m) / 8));
  sFreeBubble(&info);
}

void MCMyposition_sTimerFn(void* module) {
  auto* m = static_cast<MCMyposition*>(module);
  if (!m || !m->header.map) return;
  if (m->redraw) MapControlCallback(m->header.map, m->control.controlId, 1, nullptr);
  // Started again even when no redraw was wanted, so that setting the flag anywhere is enough for
  // redraws to resume at the next tick.
  ov_tmrstart(m->redrawTimer, MCMYPOS_REDRAW_MS, MCMyposition_sTimerFn, m);
}

int MCMyposition_InitView(MNCModule* module, int view, uint8_t inView) {
  MCMyposition* m = sSelf(module);
  if (!m || !m->header.map) return 0;
  m->view = static_cast<uint32_t>(view);
  m->control.enabled = inView;
  if (!Map_Control(m->header.map, &m->control)) return 0;
  // The new view must be stored by now, since the heading rule depends on it: on entering view 5
  // the kept record's course starts to count.
  if (m->hasGpsInfo) MCMyposition_SetMypositionGPSInfo(m, &m->gpsInfo);
  m->redraw = 1;
  const ViewFlags flags = sFlagsOfView(m->view);
  m->showIcon = flags.icon;
  m->showCircle = flags.circle;
  m->showMarker1 = flags.marker1;
  m->showMarker2 = flags.marker2;
  m->bubbleOnUpdate = flags.bubble;
  m->showNaviIcon = m->view == 5 ? 1 : 0;
  // View 8 draws nothing, so the timer need not ask for redraws there. This has to follow the
  // assignment of 1 above.
  if (m->view == 8) m->redraw = 0;
  if (view >= 12) m->drawType = 0;
  return 1;
}

int MCMyposition_Command(MNCModule* module, uint16_t command, MNCWord a, MNCWord p, MNCWord n, MNCWord, MNCWord out) {
  MCMyposition* m = sSelf(module);
  if (!m) return 0;
  switch (command) {
    case MCMYPOS_CMD_DRAW_TYPE_FROM_LOCATION:
      // In view 1, a = 4 gives type 2, and so does p = 4 with a = 0; a = 1 with p = 4 gives type
      // 1. Other views get type 1.
      m->drawType = m->view == 1 && (a == 4 || (p == 4 && a == 0)) ? 2 : 1;
      return 1;
    case MCMYPOS_CMD_DRAW_TYPE:
      m->drawType = static_cast<uint32_t>(a);
      return 1;
    case MCMYPOS_CMD_GPS_INFO: {
      const _GpsDetailInfo* info = MNCHub_GpsDetailOf(a, p);
      if (!info) return 0;
      // The caller keeps its record: the module holds a copy.
      m->gpsInfo = *info;
      m->hasGpsInfo = 1;
      // The module's copy is passed on, the same one that MCMyposition_InitView applies again
      // later. A nonzero n takes the fix without opening a bubble.
      return sUpdateAndMaybeBubble(m, &m->gpsInfo, static_cast<uint8_t>(n));
    }
    case MCMYPOS_CMD_HEADING:
      if (!m->header.map) return 0;
      // The mirror image of the rule in MCMyposition_SetMypositionGPSInfo: a nonzero answer means
      // that the record's course is in use and this heading is dropped. Type 2 is drawn upright
      // and has no use for it either.
      if (m->drawType > 1 || sSend(m, kMsgCourseQuery) != 0) return 1;
      m->own.heading = static_cast<double>(static_cast<uint32_t>(a));
      return 1;
    case MCMYPOS_CMD_NAVI_POSITION:
      // No copy is kept here, so a later view change applies the last record of
      // MCMYPOS_CMD_GPS_INFO and not this one. A null record is turned away inside the helper.
      return sUpdateAndMaybeBubble(m, MNCHub_GpsDetailOf(a, p), static_cast<uint8_t>(n));
    case MCMYPOS_CMD_MARKER1:
      return sSetMark(m, &m->marker1, a);
    case MCMYPOS_CMD_MARKER2:
      return sSetMark(m, &m->marker2, a);
    case MCMYPOS_CMD_POSITION:
      if (auto* position = reinterpret_cast<_Position*>(out)) {
        const _Mercator fix{m->own.x, m->own.y};
        *position = MercatorToPosition(&fix);
      }
      return 1;
    case MCMYPOS_CMD_SHOW_BUBBLE:
      MCMyposition_ClickLocationBtnShowBubble(m);
      return 1;
    case MCMYPOS_CMD_START:
      // Cancelled first so that a repeated start begins a fresh period instead of adding to a
      // pending one.
      ov_tmrcancel(m->redrawTimer);
      ov_tmrstart(m->redrawTimer, MCMYPOS_REDRAW_MS, MCMyposition_sTimerFn, m);
      return 1;
    case MCMYPOS_CMD_STOP:
      // The callback is what renews the timer, so after this it stays quiet until
      // MCMYPOS_CMD_START. The map's own draws still show the icon.
      ov_tmrcancel(m->redrawTimer);
      return 1;
    default:  // a navigation direction (not drawn), automatic location cancelled, and the rest
      return 1;
  }
}

}  // extern "C"
