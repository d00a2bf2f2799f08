package com.quorbel.sdk.mapnavictrl;

/**
 * The map and navigation controller. A handle is the library's id of one
 * controller (0 when creation failed); it is valid until MapNaviCtrl_Destroy.
 */
public final class MapNaviCtrlJni {
    private MapNaviCtrlJni() {}

    // Handle only.
    public static native int MapNaviCtrl_Destroy(int handle);
    public static native int MapNaviCtrl_CreateControls(int handle);
    public static native int MapNaviCtrl_Init(int handle);
    public static native int MapNaviCtrl_Update(int handle);
    public static native int MapNaviCtrl_Fini(int handle);
    public static native int MapNaviCtrl_MapStart(int handle);
    public static native int MapNaviCtrl_MapStop(int handle);
    public static native int MapNaviCtrl_MapRedraw(int handle);
    public static native int MapNaviCtrl_ResetMapDirection(int handle);
    public static native int MapNaviCtrl_ShowMapToMyPosition(int handle);
    public static native int MapNaviCtrl_FixLocation(int handle);
    public static native int MapNaviCtrl_AutoLocateCancel(int handle);
    public static native int MapNaviCtrl_EnterMapView(int handle);
    public static native int MapNaviCtrl_ThemeConfigChanged(int handle);
    public static native int MapNaviCtrl_ResetStyle(int handle);
    public static native int MapNaviCtrl_RoadConditionPro(int handle);
    public static native int MapNaviCtrl_ShowAllUser(int handle);
    public static native int MapNaviCtrl_MapBubbleClear(int handle);
    public static native int MapNaviCtrl_IsMaxScale(int handle);
    public static native int MapNaviCtrl_IsMinScale(int handle);
    public static native int MapNaviCtrl_HotelSearch(int handle);
    public static native int MapNaviCtrl_HotelSearchCancel(int handle);
    public static native int MapNaviCtrl_HotelSearchList(int handle);
    public static native int MapNaviCtrl_ShowShareMapPoi(int handle);
    public static native int MapNaviCtrl_MapClickSelectQuickGoEnd(int handle);
    public static native int MapNaviCtrl_MapClickSelectMeet3End(int handle);
    public static native int MapNaviCtrl_BusRouteDetail(int handle);
    public static native int MapNaviCtrl_PreStation(int handle);
    public static native int MapNaviCtrl_PreStationState(int handle);
    public static native int MapNaviCtrl_NextStation(int handle);
    public static native int MapNaviCtrl_NextStationState(int handle);
    public static native int MapNaviCtrl_NaviCreate(int handle);
    public static native int MapNaviCtrl_NaviDestroy(int handle);
    public static native int MapNaviCtrl_NaviHaveContinueNavi(int handle);
    public static native int MapNaviCtrl_NaviPauseSimulateShow(int handle);
    public static native int MapNaviCtrl_IsNaviBrowseMapState(int handle);
    public static native int MapNaviCtrl_GetOverspeedNumber(int handle);
    public static native int MapNaviCtrl_ShowContinueView(int handle);
    public static native int MapNaviCtrl_ShowDetourView(int handle);
    public static native int MapNaviCtrl_ShowHudView(int handle);
    public static native int MapNaviCtrl_StopNavi(int handle);
    public static native int MapNaviCtrl_ResumeDrawAndNavi(int handle);
    public static native int MapNaviCtrl_ShowWholeNaviRouteTenSecs(int handle);
    public static native int MapNaviCtrl_SMSMessage(int handle);
    public static native int MapNaviCtrl_StopAddrbookUpload(int handle);

    // No handle.
    public static native int MapNaviCtrl_ClearContinueNavi();
    public static native int MapNaviCtrl_InitAddrbook();
    public static native int MapNaviCtrl_FriendRequestCancel();
    public static native int MapNaviCtrl_FriendHeadImgRequestCancel();

    // Plain values.
    public static native int MapNaviCtrl_Create(int width, int height);
    public static native int MapNaviCtrl_MapSize(int handle, int width, int height);
    public static native int MapNaviCtrl_SetTopAngle(int handle, int angle);
    public static native int MapNaviCtrl_ShowComponents(int handle, int flags);
    public static native int MapNaviCtrl_SetSimulateSpeed(int handle, int speed);
    public static native int MapNaviCtrl_ShowModeSetting(int handle, int mode);
    public static native int MapNaviCtrl_StopRequest(int handle, int type);
    public static native int MapNaviCtrl_DrawMap(int handle, int lon, int lat, int level);
    public static native int MapNaviCtrl_ShowThirdMapPoi(int handle, int lon, int lat);
    public static native int MapNaviCtrl_NaviRecordTrajectory(int handle, boolean flag);
    public static native int MapNaviCtrl_NaviUseTrajectory(int handle, boolean flag);
    public static native int MapNaviCtrl_CircumventUpdateOrNot(int handle, boolean flag);
    public static native int MapNaviCtrl_NaviIsOver(int handle, boolean flag);
    public static native int MapNaviCtrl_SetMeetNavi(int handle, boolean flag);
    public static native int MapNaviCtrl_SetVoiceBusy(int handle, boolean flag);
    public static native int MapNaviCtrl_StopDrawKeepNavi(int handle, boolean flag);
    public static native int MapNaviCtrl_SetObviousGeneralRoute(int handle, int routeType, boolean flag);
    public static native int MapNaviCtrl_ShowNaviRealScene(int handle, boolean flag, int value);
    public static native int MapNaviCtrl_GetMapDirection(int handle);
    public static native int MapNaviCtrl_GetMapZoomratio(int handle);
    public static native int MapNaviCtrl_GetLimitSpeed(int handle);

    // Texts.
    public static native void MapNaviCtrl_FriendsUpdate(int handle, String text);
    public static native void MapNaviCtrl_GetFriendInfo(int handle, String text);
    public static native void MapNaviCtrl_SearchFriend(int handle, String text);
    public static native void MapNaviCtrl_SetModuleDataKey(int handle, String text);
    public static native void MapNaviCtrl_AddFriend(int handle, String first, String second);
    public static native void MapNaviCtrl_DeleteFriend(int handle, String first, String second);
    public static native void MapNaviCtrl_AddrbookUpload(int handle, int sourceType, String text);
    public static native FriendInfo MapNaviCtrl_QueryFriendInfo(String text);
    public static native FriendInfo[] MapNaviCtrl_GetFriends(int handle);

    // Screen coordinates and positions.
    public static native int MapNaviCtrl_KeyTouchEvent(int handle, int kind, float x, float y, float extra);
    public static native int MapNaviCtrl_HeadListAllViewRect(int handle, float x1, float y1, float x2, float y2);
    public static native int MapNaviCtrl_RouteViewRect(int handle, float x1, float y1, float x2, float y2);
    public static native Position MapNaviCtrl_FFPointToPosition(int handle, float x, float y);
    public static native FFPoint MapNaviCtrl_PositionToFFPoint(int handle, int lon, int lat);
    public static native Position MapNaviCtrl_CenterPosition(int handle);
    public static native Position MapNaviCtrl_MapClickSelectEnd(int handle);
    public static native String MapNaviCtrl_GetRectName(int handle, int kind, int x, int y);

    // Objects.
    public static native int MapNaviCtrl_MyGpsDetailInfo(int handle, GpsDetailInfo info);
    public static native GpsDetailInfo MapNaviCtrl_CurrentGpsInfo(int handle);
    public static native MapScaleInfo MapNaviCtrl_GetMapScale(int handle);
    public static native NaviRealScene MapNaviCtrl_GetNaviRealSceneData(int handle);
    public static native boolean MapNaviCtrl_ShowGeneralRouteView(int handle, NaviEnvironment env, PosEnvironment pos, int direction);
    public static native boolean MapNaviCtrl_ShowNaviView(int handle, NaviAdditionalEnvironment env);

    // Callback registration: the events arrive in the adapter classes.
    public static native int MapNaviCtrl_MapNotify(int handle);
    public static native int MapNaviCtrl_NaviNotify(int handle);
    public static native int MapNaviCtrl_MapClickSelectBegin(int handle);
    public static native int MapNaviCtrl_MapClickSelectQuickGoBegin(int handle);
    public static native int MapNaviCtrl_MapClickSelectMeet3Begin(int handle);
    public static native int MapNaviCtrl_MapChauffeurBegin(int handle);
    public static native int MapNaviCtrl_HeadListShow(int handle);
    public static native int MapNaviCtrl_ShowDest(int handle);
    public static native int MapNaviCtrl_Meet2Distance(int handle);
    public static native int MapNaviCtrl_ShowTrafficRoute(int handle);

    // Group voice chat: message id and up to two arguments; the reply text of
    // a message send, null for every other message.
    public static native String MeetManager_SendMessage(int handle, int message, int a, int b);
    public static native String MeetManager_SendMessage(int handle, int message, String a, int b);
}
