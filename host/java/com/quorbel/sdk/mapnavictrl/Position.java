package com.quorbel.sdk.mapnavictrl;

/** A geographic position in 1/3,600,000 degree. */
public class Position {
    public int lon;
    public int lat;

    public Position() {}

    public Position(int lon, int lat) {
        this.lon = lon;
        this.lat = lat;
    }
}
