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

    /** The real file of a virtual path, or null for a null path. */
    public static File resolve(String path) {
        if (path == null) return null;
        int n = 0;
        String rest = path;
        if (path.length() >= 4 && path.startsWith("fs") && path.charAt(3) == ':'
                && Character.isDigit(path.charAt(2))) {
            n = path.charAt(2) - '0';
            rest = path.substring(4);
        }
        // Doubled separators are accepted: File collapses them.
        while (rest.startsWith("/")) rest = rest.substring(1);
        if (rest.isEmpty()) return root(n);
        return new File(root(n), rest);
    }
}
