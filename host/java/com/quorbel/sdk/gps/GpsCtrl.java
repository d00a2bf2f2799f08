package com.quorbel.sdk.gps;

/**
 * The location scripts seen from Java: the last known position and GPS
 * listeners. The state is a script state id (normally the scheduler's).
 */
public final class GpsCtrl {
    private GpsCtrl() {}

    /** lon, lat, speed, course, altitude, radius of the last fix kept in a file; zeros on failure. */
    public static native double[] lkgetlastposition_file(int state);

    /** The same six values of the last fix kept in memory. */
    public static native double[] lkgetlastposition_mem(int state);

    public static native void registerGpsListener(int state, int kind, GpsListener listener);

    public static native void removeGpsListener(int state, GpsListener listener);
}
