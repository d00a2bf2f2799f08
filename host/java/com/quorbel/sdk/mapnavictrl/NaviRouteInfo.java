package com.quorbel.sdk.mapnavictrl;

/** One planned route: its type, metres and seconds. */
public class NaviRouteInfo {
    public int iRouteType;
    public int dwDistance;
    public int dwTotalDuration;

    public NaviRouteInfo() {}
}
