package com.quorbel.sdk.host;

import java.util.concurrent.atomic.AtomicInteger;

/**
 * What the host has in hand for the library: HTTP requests on the wire,
 * library threads running, events queued on the main looper and timers that
 * fall due soon. An app asks it whether everything it set going has come
 * back, instead of guessing with a fixed wait.
 */
public final class HostActivity {
    private static final AtomicInteger requests = new AtomicInteger();
    private static final AtomicInteger threads = new AtomicInteger();

    private HostActivity() {}

    public static void requestStarted() {
        requests.incrementAndGet();
    }

    public static void requestEnded() {
        requests.decrementAndGet();
    }

    public static void threadStarted() {
        threads.incrementAndGet();
    }

    public static void threadEnded() {
        threads.decrementAndGet();
    }

    /** HTTP requests started whose final event is not yet queued. */
    public static int requests() {
        return requests.get();
    }

    /** Library threads still running their procedure. */
    public static int threads() {
        return threads.get();
    }

    /**
     * Whether nothing is in hand: no request on the wire, no thread running,
     * no event queued and no live timer falling due within soonMs of the host
     * clock (longer ones, such as polls and expiries, do not count).
     */
    public static boolean idle(long soonMs) {
        if (requests.get() > 0 || threads.get() > 0 || MainLooper.pending() > 0) return false;
        long due = HostClock.nextLiveDue();
        return due < 0 || due > soonMs;
    }

    /** What is in hand, for a diagnostic line. */
    public static String describe() {
        return "requests " + requests.get() + ", threads " + threads.get() + ", queued " + MainLooper.pending()
                + ", next timer " + HostClock.nextLiveDue() + " ms";
    }
}
