package com.quorbel.sdk.host;

/**
 * Loads the library from a class of the app's class path, as an app's own
 * System.loadLibrary does: the library then belongs to the app's class
 * loader, so the VM finds the natives of the SDK classes by their exported
 * names.
 */
public final class LibraryLoader {
    private LibraryLoader() {}

    public static void load(String path) {
        System.load(path);
    }
}
