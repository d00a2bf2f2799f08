package com.quorbel.sdk.host;

import java.io.File;

/**
 * Maps the virtual roots "fs0:" to "fs4:" to real folders, given by the system
 * properties quorbel.fs0 to quorbel.fs4 (default: folders fs0 to fs4 under the
 * working directory). Names without a root and paths with a single leading "/"
 * are files in the folder of fs0.
 */
public final class HostRoots {
    private HostRoots() {}

    public static File root(int n) {
        String dir = System.getProperty("quorbel.fs" + n);
        File f = new File(dir != null ? dir : ("fs" + n));
        if (!f.exists()) f.mkdirs();
        return f;
    }

    /**
     * The real file of a virtual path, or null for a null path and for a
     * first segment holding ':' that is not exactly one of the roots: such a
     * path names no folder of ours and must not make one.
     */
    public static File resolve(String path) {
        if (path == null) return null;
        int n = 0;
        String rest = path;
        int slash = path.indexOf('/');
        int colon = path.indexOf(':');
        if (colon >= 0 && (slash < 0 || colon < slash)) {
            if (colon != 3 || !path.startsWith("fs") || path.charAt(2) < '0' || path.charAt(2) > '4') return null;
            n = path.charAt(2) - '0';
            rest = path.substring(4);
        }
        // Doubled separators are accepted: File collapses them.
        while (rest.startsWith("/")) rest = rest.substring(1);
        if (rest.isEmpty()) return root(n);
        return new File(root(n), rest);
    }
}
