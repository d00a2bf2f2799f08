package com.quorbel.sdk.poi;

/** The position-description script seen from Java. The state is a script state id. */
public final class PoiCtrl {
    private PoiCtrl() {}

    /** Asks for a description of the position; the script's answer to the request itself. */
    public static native boolean requestPositionDescription(int state, String key, int first, int second,
            PoiListener listener);

    public static native void abortPositionDescription(int state, String key);
}
