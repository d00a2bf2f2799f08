package com.quorbel.sdk.gps;

/** Hears the fixes the location scripts deliver for a registered listener. */
public interface GpsListener {
    void GpsCallBack(double lon, double lat, double speed, double course, double altitude, double radius);
}
