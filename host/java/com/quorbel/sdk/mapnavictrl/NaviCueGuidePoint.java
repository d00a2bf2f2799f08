package com.quorbel.sdk.mapnavictrl;

/** A junction ahead: its picture ids and distance. */
public class NaviCueGuidePoint {
    public int uType;
    public int uScale;
    public int dwDistance;
    public int dwCityID;
    public int dwBackID;
    public int dwArrowID;

    public NaviCueGuidePoint() {}
}
