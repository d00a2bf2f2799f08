package com.quorbel.sdk.host;

import com.quorbel.sdk.api.Timerr;
import java.util.PriorityQueue;

/**
 * The one clock of the host: timers fall due on it. By default it is the
 * monotonic clock (System.nanoTime, the same source as the library's
 * millisecond counter). A test switches it to virtual time and advances it;
 * advancing fires what falls due, in order, on the calling thread. A demo
 * can also run real time faster (setPace): the clock then stays ahead of the
 * monotonic one, so the library must keep it as its clock source.
 */
public final class HostClock {
    private static final class Due implements Comparable<Due> {
        final long at;
        final long seq;
        final Timerr timer;
        final long generation;

        Due(long at, long seq, Timerr timer, long generation) {
            this.at = at;
            this.seq = seq;
            this.timer = timer;
            this.generation = generation;
        }

        public int compareTo(Due o) {
            if (at != o.at) return Long.compare(at, o.at);
            return Long.compare(seq, o.seq);
        }
    }

    private static final Object lock = new Object();
    private static final PriorityQueue<Due> dues = new PriorityQueue<>();
    private static long seq;
    private static boolean virtual;
    private static long virtualNow;
    private static Thread worker;
    // Real time at a pace: now = paceNow + (monotonic - paceReal) * pace.
    private static long pace = 1;
    private static long paceReal;
    private static long paceNow;

    private HostClock() {}

    public static long now() {
        synchronized (lock) {
            return virtual ? virtualNow : realNow();
        }
    }

    private static long realNow() {
        return paceNow + (System.nanoTime() / 1000000L - paceReal) * pace;
    }

    /** Real time runs times (1 or more) as fast from now on; the clock never jumps. */
    public static void setPace(int times) {
        synchronized (lock) {
            long now = realNow();
            paceReal = System.nanoTime() / 1000000L;
            paceNow = now;
            pace = Math.max(1, times);
            lock.notifyAll();
        }
    }

    public static boolean isVirtual() {
        synchronized (lock) {
            return virtual;
        }
    }

    /** Switches between virtual and real time; pending expiries are dropped. */
    public static void setVirtual(boolean on) {
        synchronized (lock) {
            virtual = on;
            virtualNow = 0;
            dues.clear();
            lock.notifyAll();
        }
    }

    public static void schedule(Timerr timer, long generation, int ms) {
        synchronized (lock) {
            long at = (virtual ? virtualNow : realNow()) + Math.max(0, ms);
            dues.add(new Due(at, seq++, timer, generation));
            if (!virtual) ensureWorker();
            lock.notifyAll();
        }
    }

    /** Advances virtual time by ms, firing every expiry that falls due, in order. */
    public static void advance(long ms) {
        long target;
        synchronized (lock) {
            if (!virtual) throw new IllegalStateException("clock is not virtual");
            target = virtualNow + ms;
        }
        MainLooper.pump();
        while (true) {
            Due d;
            synchronized (lock) {
                d = dues.peek();
                if (d == null || d.at > target) {
                    virtualNow = target;
                    break;
                }
                dues.poll();
                virtualNow = d.at;
            }
            final Due fire = d;
            MainLooper.post(() -> fire.timer.expire(fire.generation));
            MainLooper.pump();
        }
        MainLooper.pump();
    }

    /** Milliseconds until the next virtual expiry, or -1 when none is pending. */
    public static long nextDue() {
        synchronized (lock) {
            Due d = dues.peek();
            return d == null ? -1 : Math.max(0, d.at - (virtual ? virtualNow : realNow()));
        }
    }

    /**
     * Milliseconds until the next expiry that would still reach its timer, or
     * -1 when none is pending; a tick (a timer restarting itself at a frame's
     * pace while its owner animates) does not count.
     */
    public static long nextLiveDue() {
        synchronized (lock) {
            long now = virtual ? virtualNow : realNow();
            long next = -1;
            for (Due d : dues) {
                if (!d.timer.pending(d.generation) || d.timer.ticking()) continue;
                long left = Math.max(0, d.at - now);
                if (next < 0 || left < next) next = left;
            }
            return next;
        }
    }

    private static void ensureWorker() {
        if (worker != null) return;
        worker = new Thread(HostClock::run, "host-timers");
        worker.setDaemon(true);
        worker.start();
    }

    private static void run() {
        while (true) {
            Due fire = null;
            synchronized (lock) {
                try {
                    Due d = dues.peek();
                    if (virtual || d == null) {
                        lock.wait(virtual ? 100 : 0);
                        continue;
                    }
                    long wait = d.at - realNow();
                    if (wait > 0) {
                        lock.wait(Math.max(1, wait / pace));
                        continue;
                    }
                    fire = dues.poll();
                } catch (InterruptedException e) {
                    return;
                }
            }
            final Due f = fire;
            MainLooper.post(() -> f.timer.expire(f.generation));
        }
    }
}
