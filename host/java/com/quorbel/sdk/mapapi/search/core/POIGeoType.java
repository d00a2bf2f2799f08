package com.quorbel.sdk.mapapi.search.core;

/** Shape kind of a POI. */
public enum POIGeoType {
    POINT,
    POLYLINE,
    POLYGON
}
