package com.quorbel.sdk.gps;

/** Receives the location scripts' fixes from the library and hands them to the listener. */
public final class GpsAdapter {
    private GpsAdapter() {}

    public static void GpsCallBack(GpsListener listener, double lon, double lat, double speed, double course,
            double altitude, double radius) {
        if (listener != null) listener.GpsCallBack(lon, lat, speed, course, altitude, radius);
    }
}
