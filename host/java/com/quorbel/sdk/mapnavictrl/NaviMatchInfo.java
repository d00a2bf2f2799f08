package com.quorbel.sdk.mapnavictrl;

/** One navigation report: only the parts that belong to its code are set. */
public class NaviMatchInfo {
    public NaviRouteData pRouteData;
    public NaviBasicData stBasicData;
    public NaviCueData stCueData;
    public NaviDrawPoint stNaviDrawPoint;
    public NaviDetourInfo pNaviDetour;
    public NaviStartEndInfo pNaviStartEndInfo;
    public NaviShareInfo stNaviShareInfo;

    public NaviMatchInfo() {}
}
