package com.quorbel.sdk.api;

import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.List;

/** The library's debug channel: kept in memory, printed when quorbel.debug is set. */
public final class Debug {
    private static final ArrayDeque<String> recent = new ArrayDeque<>();
    private static final int KEEP = 500;
    private static int failedAsserts;

    private Debug() {}

    private static synchronized void keep(String line) {
        recent.addLast(line);
        while (recent.size() > KEEP) recent.removeFirst();
        if (System.getProperty("quorbel.debug") != null) System.err.println("[native] " + line);
    }

    public static void sys_assert(boolean ok) {
        if (ok) return;
        synchronized (Debug.class) {
            failedAsserts++;
        }
        keep("assertion failed");
    }

    public static void sys_dbgprintf(String text) {
        keep(text == null ? "(null)" : text);
    }

    public static synchronized List<String> recent() {
        return new ArrayList<>(recent);
    }

    public static synchronized String last() {
        return recent.isEmpty() ? null : recent.peekLast();
    }

    public static synchronized int failedAsserts() {
        return failedAsserts;
    }
}
