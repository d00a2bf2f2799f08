package com.quorbel.sdk.mapapi.search.core;

/** Kind of a POI. */
public enum POIType {
    GENERAL,
    PLACEHOLDER_1,
    PLACEHOLDER_2,
    ADMIN_REGION,
    BUS_STATION,
    BUS_LINE,
    ROAD
}
