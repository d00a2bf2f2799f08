package com.quorbel.sdk.host;

import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

/**
 * The app's main thread: timer expiries, network, socket and position events and
 * thread completion notifies are queued here and run one at a time, as the
 * Android main looper delivers them. The demo drains it on a loop thread; tests
 * drain it from the test thread with pump().
 */
public final class MainLooper {
    private static final LinkedBlockingQueue<Runnable> queue = new LinkedBlockingQueue<>();
    private static volatile boolean quit;
    private static final Object runLock = new Object();

    private MainLooper() {}

    public static void post(Runnable r) {
        queue.add(r);
    }

    private static void runOne(Runnable r) {
        synchronized (runLock) {
            try {
                r.run();
            } catch (Throwable t) {
                System.err.println("MainLooper: event failed: " + t);
                t.printStackTrace();
            }
        }
    }

    /** Runs what is queued now (and what those events queue), at most limit events. */
    public static int pump() {
        int n = 0;
        Runnable r;
        while (n < 100000 && (r = queue.poll()) != null) {
            runOne(r);
            n++;
        }
        return n;
    }

    /** Waits up to ms for an event, then runs everything queued. */
    public static int waitAndPump(long ms) throws InterruptedException {
        Runnable r = queue.poll(ms, TimeUnit.MILLISECONDS);
        if (r == null) return 0;
        runOne(r);
        return 1 + pump();
    }

    /** Runs events until quit() is called. */
    public static void loop() throws InterruptedException {
        quit = false;
        while (!quit) {
            Runnable r = queue.poll(50, TimeUnit.MILLISECONDS);
            if (r != null) runOne(r);
        }
    }

    public static void quit() {
        quit = true;
    }

    public static int pending() {
        return queue.size();
    }

    /** Drops everything queued (between tests). */
    public static void clear() {
        queue.clear();
    }
}
