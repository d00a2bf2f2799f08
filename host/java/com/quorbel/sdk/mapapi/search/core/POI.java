package com.quorbel.sdk.mapapi.search.core;

/** The nearest POI of a reverse geocode. */
public class POI {
    public String name;
    public double distance;
    public String direction;

    public POI() {}
}
