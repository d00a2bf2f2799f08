package com.quorbel.sdk.mapapi.search.core;

/** The nearest landmark. */
public class Land {
    public String name;
    public double distance;
    public String direction;
    public com.quorbel.sdk.platform.comapi.basestruct.GeoPoint point;

    public Land() {}
}
