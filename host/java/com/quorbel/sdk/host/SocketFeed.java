package com.quorbel.sdk.host;

import com.quorbel.sdk.api.TSocket;

/**
 * Queues raw socket events for the socket opened last, as a host that
 * misbehaves might send them (unknown kinds, lengths beyond the data).
 */
public final class SocketFeed {
    private SocketFeed() {}

    public static boolean event(int kind, int value) {
        TSocket s = TSocket.lastOpened();
        if (s == null) return false;
        int h = s.handle();
        MainLooper.post(() -> s.sys_socketEvent(h, kind, value, 0));
        return true;
    }

    public static boolean text(int kind, String text) {
        TSocket s = TSocket.lastOpened();
        if (s == null) return false;
        int h = s.handle();
        MainLooper.post(() -> s.sys_socketEvent(h, kind, text, 0));
        return true;
    }

    public static boolean data(int kind, int len, byte[] data) {
        TSocket s = TSocket.lastOpened();
        if (s == null) return false;
        int h = s.handle();
        MainLooper.post(() -> s.sys_socketEvent(h, kind, len, data));
        return true;
    }

    /** "host:port" of the last connect or sendto of the socket opened last, or null. */
    public static String lastTarget() {
        TSocket s = TSocket.lastOpened();
        return s == null ? null : s.lastTarget();
    }
}
