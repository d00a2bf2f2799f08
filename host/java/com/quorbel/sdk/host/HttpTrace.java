package com.quorbel.sdk.host;

import java.util.ArrayList;
import java.util.List;

/**
 * Record of the calls the library made on the host's HTTP objects ("7 get
 * http://..."), kept only while enabled. Lets a test see what the session pool
 * handed to the host (time-outs, headers, which object) without a network trace.
 */
public final class HttpTrace {
    private static final List<String> lines = new ArrayList<>();
    private static boolean enabled;

    private HttpTrace() {}

    public static synchronized void enable(boolean on) {
        enabled = on;
        lines.clear();
    }

    public static synchronized void log(int handle, String what) {
        if (enabled) lines.add(handle + " " + what);
    }

    /** The recorded lines, one per call, and forgets them. */
    public static synchronized String take() {
        String r = String.join("\n", lines);
        lines.clear();
        return r;
    }
}
