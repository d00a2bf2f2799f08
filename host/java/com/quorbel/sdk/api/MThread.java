package com.quorbel.sdk.api;

import com.quorbel.sdk.host.HostActivity;
import com.quorbel.sdk.host.MainLooper;

/** Runs the native procedure on its own thread, then posts the notify to the main looper. */
public class MThread {
    private int handle;
    private boolean hasNotify;
    private volatile boolean executing;
    private volatile boolean destroyed;

    public MThread() {}

    public void sys_ThreadCreate(int h, int notify) {
        com.quorbel.sdk.host.CreateFault.check(this);
        handle = h;
        hasNotify = notify != 0;
    }

    public synchronized int sys_ThreadStart() {
        if (destroyed || executing) return 0;
        executing = true;
        final int h = handle;
        HostActivity.threadStarted();
        Thread t = new Thread(() -> {
            try {
                SYS_ThreadProcFunc(h);
            } finally {
                executing = false;
                if (hasNotify && !destroyed) {
                    MainLooper.post(() -> {
                        if (!destroyed) SYS_ThreadNotifyFunc(h);
                    });
                }
                // After the notify is queued, so the host is never seen idle in between.
                HostActivity.threadEnded();
            }
        }, "MThread-" + h);
        t.setDaemon(true);
        t.start();
        return 1;
    }

    public int sys_ThreadIsExecuting() {
        return executing ? 1 : 0;
    }

    public void sys_ThreadDestory() {
        destroyed = true;
    }

    public native void SYS_ThreadProcFunc(int h);

    public native void SYS_ThreadNotifyFunc(int h);
}
