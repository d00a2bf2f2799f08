package com.quorbel.sdk.mapnavictrl;

/** The route's start and end. */
public class NaviStartEndInfo {
    public byte uType;
    public int wDir;
    public Position stStartPosition;
    public Position stEndPosition;
    public int dwTime;

    public NaviStartEndInfo() {}
}
