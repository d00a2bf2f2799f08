// The native methods of MapNaviCtrlJni: each converts its Java arguments,
// makes one call of the controller's namespaced interface and converts the
// result back. A Java handle is the controller's handle-table id; an id that
// is not (or no longer) a controller reaches the controller as a null handle,
// which gives its failure value.
#include <jni.h>

#include <string>
#include <type_traits>

#include "jni/app_records.h"
#include "jni/ctrl_facade.h"
#include "jni/jni_call.h"
#include "jni/navi_notify.h"
#include "platform/handle_table.h"
#include "platform/jni_bridge.h"

#define JBIND_NATIVE(Op) Java_com_quorbel_sdk_mapnavictrl_MapNaviCtrlJni_MapNaviCtrl_1##Op

namespace {

constexpr const char* kPkg = "com/quorbel/sdk/mapnavictrl/";

::_MapNaviCtrl* sCtrl(jint id) {
  return static_cast<::_MapNaviCtrl*>(HandleTableGet(static_cast<uint32_t>(id), jnib::kControllerHandleFamily));
}

// The facade's result as a Java int; 0 for a function without result.
template <typename F>
jint sPass(F call) {
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    return 0;
  } else {
    return static_cast<jint>(call());
  }
}

using jnib::Text;

jobject sNew(JNIEnv* env, const char* simpleName) {
  std::string name = std::string(kPkg) + simpleName;
  return jnib::newObject(env, name.c_str());
}

_Point sPoint(jfloat x, jfloat y) { return _Point{jnib::screenCoordinate(x), jnib::screenCoordinate(y)}; }

jstring sMeetReply(JNIEnv* env, const char* reply) { return jnib::newString(env, reply); }

// Messages whose first or second word is a text: a Java int cannot hold one.
bool sMeetTextA(jint message) {
  return message == 4097 || message == 4098 || message == 4100 || (message >= 4106 && message <= 4108) ||
         message == 4110;
}
bool sMeetTextB(jint message) { return message == 4106 || message == 4108; }
const char* sMeetWord(jint value, bool isText) {
  return isText ? nullptr : reinterpret_cast<const char*>(static_cast<intptr_t>(value));
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JBIND_NATIVE(Create)(JNIEnv*, jclass, jint width, jint height) {
  ::_MapNaviCtrl* ctrl = orvaxclib::MapNaviCtrl_Create(width & 0xFFFF, height & 0xFFFF);
  if (!ctrl) return 0;
  uint32_t id = HandleTableAdd(ctrl, jnib::kControllerHandleFamily);
  if (id == 0) orvaxclib::MapNaviCtrl_Destroy(ctrl);
  return static_cast<jint>(id);
}

JNIEXPORT jint JNICALL JBIND_NATIVE(Destroy)(JNIEnv*, jclass, jint h) {
  ::_MapNaviCtrl* ctrl = sCtrl(h);
  if (!ctrl) return 0;
  HandleTableRemove(static_cast<uint32_t>(h));
  orvaxclib::MapNaviCtrl_Destroy(ctrl);
  return 1;
}

// Handle only, result passed through.
#define JBIND_HANDLE_ONLY(Op)                                            \
  JNIEXPORT jint JNICALL JBIND_NATIVE(Op)(JNIEnv*, jclass, jint h) {     \
    return sPass([&] { return orvaxclib::MapNaviCtrl_##Op(sCtrl(h)); }); \
  }
JBIND_HANDLE_ONLY(CreateControls)
JBIND_HANDLE_ONLY(Init)
JBIND_HANDLE_ONLY(Update)
JBIND_HANDLE_ONLY(Fini)
JBIND_HANDLE_ONLY(MapStart)
JBIND_HANDLE_ONLY(MapStop)
JBIND_HANDLE_ONLY(MapRedraw)
JBIND_HANDLE_ONLY(ResetMapDirection)
JBIND_HANDLE_ONLY(ShowMapToMyPosition)
JBIND_HANDLE_ONLY(FixLocation)
JBIND_HANDLE_ONLY(AutoLocateCancel)
JBIND_HANDLE_ONLY(EnterMapView)
JBIND_HANDLE_ONLY(ThemeConfigChanged)
JBIND_HANDLE_ONLY(ResetStyle)
JBIND_HANDLE_ONLY(RoadConditionPro)
JBIND_HANDLE_ONLY(ShowAllUser)
JBIND_HANDLE_ONLY(MapBubbleClear)
JBIND_HANDLE_ONLY(IsMaxScale)
JBIND_HANDLE_ONLY(IsMinScale)
JBIND_HANDLE_ONLY(HotelSearch)
JBIND_HANDLE_ONLY(HotelSearchCancel)
JBIND_HANDLE_ONLY(HotelSearchList)
JBIND_HANDLE_ONLY(ShowShareMapPoi)
JBIND_HANDLE_ONLY(MapClickSelectQuickGoEnd)
JBIND_HANDLE_ONLY(MapClickSelectMeet3End)
JBIND_HANDLE_ONLY(BusRouteDetail)
JBIND_HANDLE_ONLY(PreStation)
JBIND_HANDLE_ONLY(PreStationState)
JBIND_HANDLE_ONLY(NextStation)
JBIND_HANDLE_ONLY(NextStationState)
JBIND_HANDLE_ONLY(NaviCreate)
JBIND_HANDLE_ONLY(NaviDestroy)
JBIND_HANDLE_ONLY(NaviHaveContinueNavi)
JBIND_HANDLE_ONLY(NaviPauseSimulateShow)
JBIND_HANDLE_ONLY(IsNaviBrowseMapState)
JBIND_HANDLE_ONLY(GetOverspeedNumber)
JBIND_HANDLE_ONLY(ShowContinueView)
JBIND_HANDLE_ONLY(ShowDetourView)
JBIND_HANDLE_ONLY(ShowHudView)
JBIND_HANDLE_ONLY(StopNavi)
JBIND_HANDLE_ONLY(ResumeDrawAndNavi)
JBIND_HANDLE_ONLY(ShowWholeNaviRouteTenSecs)
JBIND_HANDLE_ONLY(SMSMessage)
JBIND_HANDLE_ONLY(StopAddrbookUpload)
#undef JBIND_HANDLE_ONLY

// No handle, result passed through.
JNIEXPORT jint JNICALL JBIND_NATIVE(ClearContinueNavi)(JNIEnv*, jclass) {
  return orvaxclib::MapNaviCtrl_ClearContinueNavi();
}
JNIEXPORT jint JNICALL JBIND_NATIVE(InitAddrbook)(JNIEnv*, jclass) { return orvaxclib::MapNaviCtrl_InitAddrbook(); }
JNIEXPORT jint JNICALL JBIND_NATIVE(FriendRequestCancel)(JNIEnv*, jclass) {
  return orvaxclib::MapNaviCtrl_FriendRequestCancel();
}
JNIEXPORT jint JNICALL JBIND_NATIVE(FriendHeadImgRequestCancel)(JNIEnv*, jclass) {
  return orvaxclib::MapNaviCtrl_FriendHeadImgRequestCancel();
}

// A flag, non-zero giving true.
#define JBIND_FLAG(Op)                                                                      \
  JNIEXPORT jint JNICALL JBIND_NATIVE(Op)(JNIEnv*, jclass, jint h, jboolean flag) {         \
    return sPass([&] { return orvaxclib::MapNaviCtrl_##Op(sCtrl(h), flag != JNI_FALSE); }); \
  }
JBIND_FLAG(NaviRecordTrajectory)
JBIND_FLAG(NaviUseTrajectory)
JBIND_FLAG(CircumventUpdateOrNot)
JBIND_FLAG(NaviIsOver)
JBIND_FLAG(SetMeetNavi)
JBIND_FLAG(SetVoiceBusy)
JBIND_FLAG(StopDrawKeepNavi)
#undef JBIND_FLAG

// One text, no result.
#define JBIND_TEXT(Op)                                                                  \
  JNIEXPORT void JNICALL JBIND_NATIVE(Op)(JNIEnv * env, jclass, jint h, jstring text) { \
    Text t(env, text);                                                                  \
    orvaxclib::MapNaviCtrl_##Op(sCtrl(h), t.get());                                     \
  }
JBIND_TEXT(FriendsUpdate)
JBIND_TEXT(GetFriendInfo)
JBIND_TEXT(SearchFriend)
JBIND_TEXT(SetModuleDataKey)
#undef JBIND_TEXT

// Two texts, no result.
#define JBIND_TEXT2(Op)                                                                                  \
  JNIEXPORT void JNICALL JBIND_NATIVE(Op)(JNIEnv * env, jclass, jint h, jstring first, jstring second) { \
    Text a(env, first);                                                                                  \
    Text b(env, second);                                                                                 \
    orvaxclib::MapNaviCtrl_##Op(sCtrl(h), a.get(), b.get());                                             \
  }
JBIND_TEXT2(AddFriend)
JBIND_TEXT2(DeleteFriend)
#undef JBIND_TEXT2

// Callback registration, user data null.
#define JBIND_REGISTER(Op, Callback)                                 \
  JNIEXPORT jint JNICALL JBIND_NATIVE(Op)(JNIEnv*, jclass, jint h) { \
    return orvaxclib::MapNaviCtrl_##Op(sCtrl(h), Callback, nullptr); \
  }
JBIND_REGISTER(MapClickSelectBegin, AppMapClick_CallBack)
JBIND_REGISTER(MapClickSelectQuickGoBegin, AppMapClick_CallBack)
JBIND_REGISTER(MapClickSelectMeet3Begin, AppMapClick_CallBack)
JBIND_REGISTER(MapChauffeurBegin, AppChauffeur_CallBack)
JBIND_REGISTER(HeadListShow, App_HeadList_CallBack)
JBIND_REGISTER(ShowDest, App_ShowDest_CallBack)
JBIND_REGISTER(Meet2Distance, App_Meet2Distance_CallBack)
JBIND_REGISTER(ShowTrafficRoute, AppTrafficRoute_CallBack)
#undef JBIND_REGISTER

// Plain values.
JNIEXPORT jint JNICALL JBIND_NATIVE(MapSize)(JNIEnv*, jclass, jint h, jint width, jint height) {
  return sPass([&] { return orvaxclib::MapNaviCtrl_MapSize(sCtrl(h), width & 0xFFFF, height & 0xFFFF); });
}
JNIEXPORT jint JNICALL JBIND_NATIVE(SetTopAngle)(JNIEnv*, jclass, jint h, jint angle) {
  return sPass([&] { return orvaxclib::MapNaviCtrl_SetTopAngle(sCtrl(h), angle); });
}
JNIEXPORT jint JNICALL JBIND_NATIVE(ShowComponents)(JNIEnv*, jclass, jint h, jint flags) {
  return sPass([&] { return orvaxclib::MapNaviCtrl_ShowComponents(sCtrl(h), flags); });
}
JNIEXPORT jint JNICALL JBIND_NATIVE(SetSimulateSpeed)(JNIEnv*, jclass, jint h, jint speed) {
  return sPass([&] { return orvaxclib::MapNaviCtrl_SetSimulateSpeed(sCtrl(h), static_cast<unsigned>(speed)); });
}
JNIEXPORT jint JNICALL JBIND_NATIVE(ShowModeSetting)(JNIEnv*, jclass, jint h, jint mode) {
  return sPass([&] { return orvaxclib::MapNaviCtrl_ShowModeSetting(sCtrl(h), orvaxclib::_NaviShowMode(mode)); });
}
JNIEXPORT jint JNICALL JBIND_NATIVE(StopRequest)(JNIEnv*, jclass, jint h, jint type) {
  return sPass([&] { return orvaxclib::MapNaviCtrl_StopRequest(sCtrl(h), orvaxclib::_RequestType(type)); });
}
JNIEXPORT jint JNICALL JBIND_NATIVE(DrawMap)(JNIEnv*, jclass, jint h, jint lon, jint lat, jint level) {
  _Position p{lon, lat};
  return sPass([&] { return orvaxclib::MapNaviCtrl_DrawMap(sCtrl(h), &p, static_cast<short>(level)); });
}
JNIEXPORT jint JNICALL JBIND_NATIVE(ShowThirdMapPoi)(JNIEnv*, jclass, jint h, jint lon, jint lat) {
  _Position p{lon, lat};
  return sPass([&] { return orvaxclib::MapNaviCtrl_ShowThirdMapPoi(sCtrl(h), &p); });
}
JNIEXPORT jint JNICALL JBIND_NATIVE(SetObviousGeneralRoute)(JNIEnv*, jclass, jint h, jint type, jboolean flag) {
  return sPass([&] {
    return orvaxclib::MapNaviCtrl_SetObviousGeneralRoute(sCtrl(h), orvaxclib::_NaviRouteType(type), flag != JNI_FALSE);
  });
}
JNIEXPORT jint JNICALL JBIND_NATIVE(ShowNaviRealScene)(JNIEnv*, jclass, jint h, jboolean flag, jint value) {
  return sPass([&] { return orvaxclib::MapNaviCtrl_ShowNaviRealScene(sCtrl(h), flag != JNI_FALSE, value); });
}
JNIEXPORT jint JNICALL JBIND_NATIVE(GetMapDirection)(JNIEnv*, jclass, jint h) {
  return static_cast<int16_t>(orvaxclib::MapNaviCtrl_GetMapDirection(sCtrl(h)));
}
JNIEXPORT jint JNICALL JBIND_NATIVE(GetMapZoomratio)(JNIEnv*, jclass, jint h) {
  return static_cast<int16_t>(orvaxclib::MapNaviCtrl_GetMapZoomratio(sCtrl(h)));
}
JNIEXPORT jint JNICALL JBIND_NATIVE(GetLimitSpeed)(JNIEnv*, jclass, jint) { return 0; }

// Texts.
JNIEXPORT void JNICALL JBIND_NATIVE(AddrbookUpload)(JNIEnv* env, jclass, jint h, jint source, jstring text) {
  Text t(env, text);
  orvaxclib::MapNaviCtrl_AddrbookUpload(sCtrl(h), orvaxclib::_AddressBookSourceType(source), t.get());
}
JNIEXPORT jobject JNICALL JBIND_NATIVE(QueryFriendInfo)(JNIEnv* env, jclass, jstring text) {
  Text t(env, text);
  _FriendInfo* info = orvaxclib::MapNaviCtrl_QueryFriendInfo(t.get());
  jobject o = getFriendInfo(env, info);
  orvaxclib::MapNaviCtrl_DestroyFriendInfo(info);
  return o;
}
JNIEXPORT jobjectArray JNICALL JBIND_NATIVE(GetFriends)(JNIEnv* env, jclass, jint h) {
  _FriendList* list = orvaxclib::MapNaviCtrl_GetFriends(sCtrl(h));
  jobjectArray a = getFriends(env, list);
  orvaxclib::MapNaviCtrl_DestroyFriendList(list);
  return a;
}

// Screen coordinates and positions.
JNIEXPORT jint JNICALL JBIND_NATIVE(KeyTouchEvent)(JNIEnv*, jclass, jint h, jint kind, jfloat x, jfloat y,
                                                   jfloat extra) {
  const auto k = static_cast<uint32_t>(kind);
  if (k > 12 || k == 6) return 1;
  _Point p = sPoint(x, y);
  const _Point* point = (k == 0 || k == 11) ? nullptr : &p;
  const float value = (k == 5 || k == 7 || k == 8) ? extra : 0.0f;
  orvaxclib::MapNaviCtrl_KeyTouchEvent(sCtrl(h), orvaxclib::_KeyTouchEvent(kind), point, value);
  return 1;
}
JNIEXPORT jint JNICALL JBIND_NATIVE(HeadListAllViewRect)(JNIEnv*, jclass, jint h, jfloat x1, jfloat y1, jfloat x2,
                                                         jfloat y2) {
  _Rectangle r{jnib::screenCoordinate(x1), jnib::screenCoordinate(y1),
               static_cast<uint16_t>(jnib::screenCoordinate(x2)), static_cast<uint16_t>(jnib::screenCoordinate(y2))};
  return sPass([&] { return orvaxclib::MapNaviCtrl_HeadListAllViewRect(sCtrl(h), r); });
}
JNIEXPORT jint JNICALL JBIND_NATIVE(RouteViewRect)(JNIEnv*, jclass, jint h, jfloat x1, jfloat y1, jfloat x2,
                                                   jfloat y2) {
  _Rectangle r{jnib::screenCoordinate(x1), jnib::screenCoordinate(y1),
               static_cast<uint16_t>(jnib::screenCoordinate(x2)), static_cast<uint16_t>(jnib::screenCoordinate(y2))};
  return sPass([&] { return orvaxclib::MapNaviCtrl_RouteViewRect(sCtrl(h), r); });
}
JNIEXPORT jobject JNICALL JBIND_NATIVE(FFPointToPosition)(JNIEnv* env, jclass, jint h, jfloat x, jfloat y) {
  _Point p = sPoint(x, y);
  _Position pos = orvaxclib::MapNaviCtrl_PointToPosition(sCtrl(h), &p);
  return jnib::newPosition(env, &pos);
}
JNIEXPORT jobject JNICALL JBIND_NATIVE(PositionToFFPoint)(JNIEnv* env, jclass, jint h, jint lon, jint lat) {
  _Position pos{lon, lat};
  _Point p = orvaxclib::MapNaviCtrl_PositionToPoint(sCtrl(h), &pos);
  jobject o = sNew(env, "FFPoint");
  jnib::setFloat(env, o, "x", static_cast<jfloat>(p.x));
  jnib::setFloat(env, o, "y", static_cast<jfloat>(p.y));
  return o;
}
JNIEXPORT jobject JNICALL JBIND_NATIVE(CenterPosition)(JNIEnv* env, jclass, jint h) {
  _Position pos = orvaxclib::MapNaviCtrl_CenterPosition(sCtrl(h));
  return jnib::newPosition(env, &pos);
}
JNIEXPORT jobject JNICALL JBIND_NATIVE(MapClickSelectEnd)(JNIEnv* env, jclass, jint h) {
  _Position pos = orvaxclib::MapNaviCtrl_MapClickSelectEnd(sCtrl(h));
  return jnib::newPosition(env, &pos);
}
JNIEXPORT jstring JNICALL JBIND_NATIVE(GetRectName)(JNIEnv* env, jclass, jint h, jint kind, jint x, jint y) {
  auto* point = static_cast<_Point*>(ov_calloc(1, sizeof(_Point)));
  if (!point) return nullptr;
  point->x = static_cast<int16_t>(x);
  point->y = static_cast<int16_t>(y);
  char* name = orvaxclib::MapNaviCtrl_GetRectName(sCtrl(h), kind, point);
  jstring s = jnib::newString(env, name);
  ov_free(name);
  ov_free(point);
  return s;
}

// Objects.
JNIEXPORT jint JNICALL JBIND_NATIVE(MyGpsDetailInfo)(JNIEnv* env, jclass, jint h, jobject info) {
  if (!info) return 0;
  auto* gps = static_cast<_GpsDetailInfo*>(ov_calloc(1, sizeof(_GpsDetailInfo)));
  if (!gps) return 0;
  gps->lon = jnib::getDouble(env, info, "lon");
  gps->lat = jnib::getDouble(env, info, "lat");
  gps->speed = jnib::getDouble(env, info, "speed");
  gps->course = jnib::getDouble(env, info, "course");
  gps->altitude = jnib::getDouble(env, info, "altitude");
  gps->radius = jnib::getDouble(env, info, "radius");
  // The modules copy the fix; the record stays ours.
  jint r = sPass([&] { return orvaxclib::MapNaviCtrl_MyGpsDetailInfo(sCtrl(h), gps); });
  ov_free(gps);
  return r;
}
JNIEXPORT jobject JNICALL JBIND_NATIVE(CurrentGpsInfo)(JNIEnv* env, jclass, jint h) {
  const auto* gps = static_cast<const _GpsDetailInfo*>(orvaxclib::MapNaviCtrl_CurrentGpsInfo(sCtrl(h)));
  if (!gps) return nullptr;
  jobject o = sNew(env, "GpsDetailInfo");
  jnib::setDouble(env, o, "lon", gps->lon);
  jnib::setDouble(env, o, "lat", gps->lat);
  jnib::setDouble(env, o, "speed", gps->speed);
  jnib::setDouble(env, o, "course", gps->course);
  jnib::setDouble(env, o, "altitude", gps->altitude);
  jnib::setDouble(env, o, "radius", gps->radius);
  return o;
}
JNIEXPORT jobject JNICALL JBIND_NATIVE(GetMapScale)(JNIEnv* env, jclass, jint h) {
  const MapScaleInfo* scale = orvaxclib::MapNaviCtrl_GetMapScale(sCtrl(h));
  if (!scale) return nullptr;
  jobject o = sNew(env, "MapScaleInfo");
  jnib::setInt(env, o, "scaleMeters", static_cast<jint>(scale->scaleMeters));
  jnib::setByte(env, o, "scalePixels", static_cast<jbyte>(scale->scalePixels));
  jnib::setByte(env, o, "scaleid", static_cast<jbyte>(scale->scaleid));
  jnib::setByte(env, o, "scalecount", static_cast<jbyte>(scale->scalecount));
  return o;
}
JNIEXPORT jobject JNICALL JBIND_NATIVE(GetNaviRealSceneData)(JNIEnv* env, jclass, jint h) {
  const auto* scene = static_cast<const NaviRealScene*>(orvaxclib::MapNaviCtrl_GetNaviRealSceneData(sCtrl(h)));
  if (!scene) return nullptr;
  jobject o = sNew(env, "NaviRealScene");
  if (!o) return nullptr;
  // Sizes above what a Java array holds are refused, not cut.
  if (scene->m_pBackgroundImg && scene->m_BgImgSize && scene->m_BgImgSize <= INT32_MAX) {
    jnib::LocalRef bytes(env, jnib::newBytes(env, scene->m_pBackgroundImg, static_cast<int32_t>(scene->m_BgImgSize)));
    if (bytes.get()) {
      jnib::setInt(env, o, "m_BgImgSize", static_cast<jint>(scene->m_BgImgSize));
      jnib::setObject(env, o, "m_pBackgroundImg", "[B", bytes.get());
    }
  }
  if (scene->m_pArrowImg && scene->m_ArrowImgSize && scene->m_ArrowImgSize <= INT32_MAX) {
    jnib::LocalRef bytes(env, jnib::newBytes(env, scene->m_pArrowImg, static_cast<int32_t>(scene->m_ArrowImgSize)));
    if (bytes.get()) {
      jnib::setInt(env, o, "m_ArrowImgSize", static_cast<jint>(scene->m_ArrowImgSize));
      jnib::setObject(env, o, "m_pArrowImg", "[B", bytes.get());
    }
  }
  if (scene->m_pPoints && scene->m_PointCount && scene->m_PointCount <= INT32_MAX / 2) {
    const auto n = static_cast<jsize>(scene->m_PointCount * 2);
    jnib::LocalRef shorts(env, env->NewShortArray(n));
    if (!jnib::failed(env) && shorts.get()) {
      env->SetShortArrayRegion(static_cast<jshortArray>(shorts.get()), 0, n, scene->m_pPoints);
      if (!jnib::failed(env)) {
        jnib::setInt(env, o, "m_PointCount", static_cast<jint>(scene->m_PointCount));
        jnib::setObject(env, o, "m_pPoints", "[S", shorts.get());
      }
    }
  }
  return o;
}
JNIEXPORT jboolean JNICALL JBIND_NATIVE(ShowGeneralRouteView)(JNIEnv* env, jclass, jint h, jobject naviEnv,
                                                              jobject posEnv, jint direction) {
  if (!naviEnv || !posEnv) return JNI_FALSE;
  _NaviEnvironment e{};
  e.iPlanType = jnib::getInt(env, naviEnv, "iPlanType");
  e.bAvoidTollRoad = jnib::getBool(env, naviEnv, "bAvoidTollRoad") ? 1 : 0;
  e.bAvoidTrafficLights = jnib::getBool(env, naviEnv, "bAvoidTrafficLights") ? 1 : 0;
  e.bVoiceCueSimple = jnib::getBool(env, naviEnv, "bVoiceCueSimple") ? 1 : 0;
  e.iNaviVoiceType = jnib::getInt(env, naviEnv, "iNaviVoiceType");
  e.iNaviBypassPromptType = jnib::getInt(env, naviEnv, "iNaviBypassPromptType");
  e.iNaviMode = jnib::getInt(env, naviEnv, "iNaviMode");
  e.uUserGender = static_cast<uint8_t>(jnib::getInt(env, naviEnv, "uUserGender"));
  e.VoiceType = static_cast<uint8_t>(jnib::getInt(env, naviEnv, "VoiceType"));
  _PosEnvironment p{};
  {
    const char* sig = "Lcom/quorbel/sdk/mapnavictrl/Position;";
    jnib::LocalRef start(env, jnib::getObject(env, posEnv, "stStart", sig));
    jnib::LocalRef end(env, jnib::getObject(env, posEnv, "stEnd", sig));
    p.stStart = jnib::readPosition(env, start.get());
    p.stEnd = jnib::readPosition(env, end.get());
  }
  p.pstEndGid = jnib::getString(env, posEnv, "pstEndGid");
  p.pstStartGid = jnib::getString(env, posEnv, "pstStartGid");
  uint8_t r = orvaxclib::MapNaviCtrl_ShowGeneralRouteView(sCtrl(h), &e, &p, orvaxclib::_NaviMapDirection(direction));
  ov_free(p.pstEndGid);
  ov_free(p.pstStartGid);
  return r != 0 ? JNI_TRUE : JNI_FALSE;
}
JNIEXPORT jboolean JNICALL JBIND_NATIVE(ShowNaviView)(JNIEnv* env, jclass, jint h, jobject naviEnv) {
  if (!naviEnv) return JNI_FALSE;
  _NaviAdditionalEnvironment e{};
  e.bSimulation = jnib::getBool(env, naviEnv, "bSimulation") ? 1 : 0;
  e.iRouteType = jnib::getInt(env, naviEnv, "iRouteType");
  uint8_t r = orvaxclib::MapNaviCtrl_ShowNaviView(sCtrl(h), &e);
  return r != 0 ? JNI_TRUE : JNI_FALSE;
}

// Callback registration.
JNIEXPORT jint JNICALL JBIND_NATIVE(MapNotify)(JNIEnv*, jclass, jint h) {
  return orvaxclib::MapNaviCtrl_MapNotify(sCtrl(h), MapNotify_CallBack, AppMapStatusChange_CallBack, ShowPoi_CallBack,
                                          AppLocation_CallBack, AppThemeClick_CallBack, AppFriend_CallBack, nullptr);
}
JNIEXPORT jint JNICALL JBIND_NATIVE(NaviNotify)(JNIEnv*, jclass, jint h) {
  return orvaxclib::MapNaviCtrl_NaviNotify(sCtrl(h), NaviNotify_CallBack, nullptr);
}

// Group voice chat. Java cannot hold a native text, so the words a message
// reads as texts come only from the String form; the reply is a String.
JNIEXPORT jstring JNICALL Java_com_quorbel_sdk_mapnavictrl_MapNaviCtrlJni_MeetManager_1SendMessage__IIII(
    JNIEnv* env, jclass, jint h, jint message, jint a, jint b) {
  return sMeetReply(
      env, MeetManager_SendMessage(h, message, sMeetWord(a, sMeetTextA(message)), sMeetWord(b, sMeetTextB(message))));
}
JNIEXPORT jstring JNICALL
Java_com_quorbel_sdk_mapnavictrl_MapNaviCtrlJni_MeetManager_1SendMessage__IILjava_lang_String_2I(JNIEnv* env, jclass,
                                                                                                 jint h, jint message,
                                                                                                 jstring a, jint b) {
  Text text(env, a);
  return sMeetReply(env, MeetManager_SendMessage(h, message, text.get(), sMeetWord(b, sMeetTextB(message))));
}

}  // extern "C"
