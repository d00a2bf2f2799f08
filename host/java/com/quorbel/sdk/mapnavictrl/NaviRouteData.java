package com.quorbel.sdk.mapnavictrl;

/** The planned routes. */
public class NaviRouteData {
    public int uRouteCount;
    public NaviRouteInfo[] pInfoArray;

    public NaviRouteData() {}
}
