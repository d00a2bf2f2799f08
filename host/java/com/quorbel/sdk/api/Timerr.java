package com.quorbel.sdk.api;

import com.quorbel.sdk.host.HostClock;

/** One-shot timer; its expiry reaches the library on the main looper. */
public class Timerr {
    private int handle;
    private boolean busy;
    private boolean destroyed;
    private long generation;

    public Timerr() {}

    public void sys_tmrcreate(int h) {
        com.quorbel.sdk.host.CreateFault.check(this);
        handle = h;
    }

    public void sys_tmrstart(int ms) {
        long g;
        synchronized (this) {
            if (destroyed) return;
            g = ++generation;
            busy = true;
        }
        HostClock.schedule(this, g, ms);
    }

    public synchronized boolean sys_tmrisbusy() {
        return busy;
    }

    public synchronized void sys_tmrcancel() {
        generation++;
        busy = false;
    }

    public synchronized void sys_tmrdestroy() {
        generation++;
        busy = false;
        destroyed = true;
    }

    /** Called on the main looper when the start of that generation falls due. */
    public void expire(long g) {
        int h;
        synchronized (this) {
            if (destroyed || !busy || g != generation) return;
            busy = false;
            h = handle;
        }
        sys_timerEvent(h);
    }

    public native void sys_timerEvent(int h);
}
