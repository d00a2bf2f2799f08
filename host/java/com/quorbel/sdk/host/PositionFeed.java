package com.quorbel.sdk.host;

import com.quorbel.sdk.api.Gps;
import com.quorbel.sdk.api.LLocation;
import com.quorbel.sdk.api.SensorDetector;

/**
 * Injects fixes, locations and sensor readings into the started listeners, as
 * the device would. Each is queued on the main looper; the result says whether
 * a started listener took it.
 */
public final class PositionFeed {
    private PositionFeed() {}

    public static boolean gps(double a, double b, double c, double d) {
        Gps g = Gps.current();
        if (g == null) return false;
        g.post(a, b, c, d);
        return true;
    }

    public static boolean location(double a, double b, double c) {
        LLocation l = LLocation.current();
        if (l == null) return false;
        l.post(a, b, c);
        return true;
    }

    public static boolean sensor(int id, int index, float value) {
        SensorDetector s = SensorDetector.current();
        return s != null && s.post(id, index, value);
    }

    /** Queues a raw SensorChanged call, whatever was started (for hosts that misbehave). */
    public static boolean sensorRaw(int kind, int callback, int index, float value, int user) {
        SensorDetector s = SensorDetector.current();
        if (s == null) return false;
        MainLooper.post(() -> s.SensorChanged(kind, callback, index, value, user));
        return true;
    }
}
