package com.quorbel.sdk.mapnavictrl;

/** A GPS fix: lon and lat in 1/3,600,000 degree, speed, course in degrees, altitude, accuracy radius in metres. */
public class GpsDetailInfo {
    public double lon;
    public double lat;
    public double speed;
    public double course;
    public double altitude;
    public double radius;

    public GpsDetailInfo() {}
}
