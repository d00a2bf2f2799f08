package com.quorbel.sdk.api;

import com.quorbel.sdk.host.MainLooper;

/**
 * Satellite positioning. There is no receiver here: fixes are injected (by
 * tests, by the sample app) and reach the library on the main looper while
 * GPS is started. The four values are passed as given.
 */
public class Gps {
    private static volatile Gps current;
    private volatile boolean running;

    public Gps() {}

    public void sys_gpsstart() {
        running = true;
        current = this;
    }

    public void sys_gpsstop() {
        running = false;
        if (current == this) current = null;
    }

    public boolean sys_gpsisbusy() {
        return running;
    }

    /** The started listener, or null. */
    public static Gps current() {
        Gps g = current;
        return g != null && g.running ? g : null;
    }

    /** Queues a fix; one still queued when GPS stops is dropped. */
    public void post(double a, double b, double c, double d) {
        MainLooper.post(() -> {
            if (running) sys_gpsChange(a, b, c, d);
        });
    }

    public native void sys_gpsChange(double a, double b, double c, double d);
}
