package com.quorbel.sdk.api;

import com.quorbel.sdk.host.MainLooper;

/**
 * Network-based location. Locations are injected (by tests, by the sample
 * app) and reach the library on the main looper while the listener is started.
 */
public class LLocation {
    private static volatile LLocation current;
    private volatile boolean running;
    private volatile boolean destroyed;

    public LLocation() {}

    public void sys_llocationcreate() {
        com.quorbel.sdk.host.CreateFault.check(this);
        current = this;
    }

    public void sys_llocationdestory() {
        destroyed = true;
        running = false;
        if (current == this) current = null;
    }

    public void sys_llocationstart() {
        if (!destroyed) running = true;
    }

    public void sys_llocationstop() {
        running = false;
    }

    public boolean sys_llocationisbusy() {
        return running;
    }

    /** The listener made last and started, or null. */
    public static LLocation current() {
        LLocation l = current;
        return l != null && l.running ? l : null;
    }

    /** Queues a location; one still queued when the listener stops is dropped. */
    public void post(double a, double b, double c) {
        MainLooper.post(() -> {
            if (running) sys_llocationNotify(a, b, c);
        });
    }

    public native void sys_llocationNotify(double a, double b, double c);
}
