package com.quorbel.sdk.api;

import com.quorbel.sdk.host.HostClock;

/** One-shot timer; its expiry reaches the library on the main looper. */
public class Timerr {
    private int handle;
    private boolean busy;
    private boolean destroyed;
    private long generation;
    // Started at a frame's pace from its own expiry, or from a tick's: a tick
    // that runs as long as its owner animates, not a delay before some work.
    private boolean ticking;
    // The timer whose expiry runs on this thread now, and whether that start was a tick.
    private static final ThreadLocal<Timerr> EXPIRING = new ThreadLocal<>();
    private static final ThreadLocal<Boolean> EXPIRING_TICK = new ThreadLocal<>();

    /** Starts at most this far ahead, from the timer's own expiry or a tick's, count as ticks. */
    public static final int TICK_MS = 100;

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
            Timerr by = EXPIRING.get();
            ticking = ms <= TICK_MS && by != null && (by == this || Boolean.TRUE.equals(EXPIRING_TICK.get()));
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

    /** Whether an expiry of that generation would still reach the library (cancelled and restarted ones do not). */
    public synchronized boolean pending(long g) {
        return !destroyed && busy && g == generation;
    }

    /** Whether the running start is a tick (see TICK_MS). */
    public synchronized boolean ticking() {
        return ticking;
    }

    /** Called on the main looper when the start of that generation falls due. */
    public void expire(long g) {
        int h;
        synchronized (this) {
            if (destroyed || !busy || g != generation) return;
            busy = false;
            h = handle;
            EXPIRING_TICK.set(ticking);
        }
        Timerr outer = EXPIRING.get();
        EXPIRING.set(this);
        try {
            sys_timerEvent(h);
        } finally {
            EXPIRING.set(outer);
            EXPIRING_TICK.set(outer != null && outer.ticking());
        }
    }

    public native void sys_timerEvent(int h);
}
