package com.quorbel.sdk.mapnavictrl;

/** The navigation state: distances in metres, time in seconds, the road names. */
public class NaviBasicData {
    public int iNaviStatus;
    public int dwOnceDistance;
    public int dwSumDistance;
    public int dwSurplusDistance;
    public int dwSurplusTime;
    public String pRouteName;
    public String pNextRouteName;
    public double dDirectionToEnd;

    public NaviBasicData() {}
}
