package com.quorbel.sdk.host;

import com.quorbel.sdk.api.Timerr;

/**
 * A one-shot deadline on the host clock for the HTTP client. It rides on the
 * host's timer queue, so it falls due on the main looper like every timer and
 * follows the virtual clock in tests. Re-arming or disarming makes an earlier
 * expiry a no-op.
 */
public final class HttpTimeout extends Timerr {
    private final Runnable onDue;
    private long gen;

    public HttpTimeout(Runnable onDue) {
        this.onDue = onDue;
    }

    public void arm(int ms) {
        long g;
        synchronized (this) {
            g = ++gen;
        }
        HostClock.schedule(this, g, ms);
    }

    public synchronized void disarm() {
        gen++;
    }

    @Override
    public synchronized boolean pending(long g) {
        return g == gen;
    }

    @Override
    public void expire(long g) {
        synchronized (this) {
            if (g != gen) return;
        }
        onDue.run();
    }
}
