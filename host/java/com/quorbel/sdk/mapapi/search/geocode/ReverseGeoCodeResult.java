package com.quorbel.sdk.mapapi.search.geocode;

/** The answer of a reverse geocode. */
public class ReverseGeoCodeResult {
    public int status;
    public int detail;
    public String address;
    public String longdescription;
    public String shortdescription;
    public com.quorbel.sdk.platform.comapi.basestruct.GeoPoint location;
    public com.quorbel.sdk.mapapi.search.core.AdminRegion adminregion;
    public com.quorbel.sdk.mapapi.search.core.Road road;
    public com.quorbel.sdk.mapapi.search.core.Land land;
    public com.quorbel.sdk.mapapi.search.core.AC ac;
    public com.quorbel.sdk.mapapi.search.core.POI poi;

    public ReverseGeoCodeResult() {}
}
