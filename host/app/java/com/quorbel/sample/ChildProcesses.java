package com.quorbel.sample;

import java.util.concurrent.TimeUnit;

/** Ends the stand-in services the app started. */
final class ChildProcesses {
    // A service asked to stop finishes its answers at once; what keeps it
    // longer is its idle keep-alive connections, which nothing waits for.
    private static final int GRACE_MS = 200;

    private ChildProcesses() {}

    /** Asks p to stop, and ends it when it is still there after a moment; null or ended p does nothing. */
    static void stop(Process p) {
        if (p == null || !p.isAlive()) return;
        p.destroy();
        try {
            if (!p.waitFor(GRACE_MS, TimeUnit.MILLISECONDS)) {
                p.destroyForcibly();
                p.waitFor(2, TimeUnit.SECONDS);
            }
        } catch (InterruptedException e) {
            p.destroyForcibly();
            Thread.currentThread().interrupt();
        }
    }
}
