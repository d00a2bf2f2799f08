package com.quorbel.sdk.mapapi.search.core;

/** The shape of a POI. */
public class Geo {
    public POIGeoType type;
    public String value;

    public Geo() {}
}
