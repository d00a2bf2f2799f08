package com.quorbel.sdk.host;

import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;

/**
 * Test switch: the create call of an armed host class (by simple name, such as
 * "Timerr") throws, as a host out of resources would, so the native side's
 * handling of a failed create can be driven deterministically.
 */
public final class CreateFault {
    private static final Set<String> armed = ConcurrentHashMap.newKeySet();

    private CreateFault() {}

    public static void set(String simpleName) {
        armed.add(simpleName);
    }

    public static void clear() {
        armed.clear();
    }

    public static void check(Object host) {
        if (!armed.isEmpty() && armed.contains(host.getClass().getSimpleName()))
            throw new IllegalStateException("create refused: " + host.getClass().getSimpleName());
    }
}
