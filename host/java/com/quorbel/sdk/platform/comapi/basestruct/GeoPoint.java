package com.quorbel.sdk.platform.comapi.basestruct;

/** A point in 1/3,600,000 degree, latitude first. */
public class GeoPoint {
    public int latitudeE6;
    public int longitudeE6;

    public GeoPoint(int latitudeE6, int longitudeE6) {
        this.latitudeE6 = latitudeE6;
        this.longitudeE6 = longitudeE6;
    }

    public int getLatitudeE6() {
        return latitudeE6;
    }

    public int getLongitudeE6() {
        return longitudeE6;
    }
}
