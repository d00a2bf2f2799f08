package com.quorbel.sdk.mapapi.search.core;

/** Vehicle of a bus plan step. */
public enum VehicleType {
    BUS,
    SUBWAY,
    WALK
}
