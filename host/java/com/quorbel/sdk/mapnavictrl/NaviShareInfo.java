package com.quorbel.sdk.mapnavictrl;

/** A finished navigation: seconds, metres and the times off the route. */
public class NaviShareInfo {
    public int dwTime;
    public int dwDistance;
    public byte uOffRoute;

    public NaviShareInfo() {}
}
