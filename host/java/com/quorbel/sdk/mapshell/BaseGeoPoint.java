package com.quorbel.sdk.mapshell;

/** A geographic point in 1/3,600,000 degree. */
public class BaseGeoPoint {
    public int lon;
    public int lat;

    public BaseGeoPoint() {}

    public BaseGeoPoint(int lat, int lon) {
        this.lat = lat;
        this.lon = lon;
    }
}
