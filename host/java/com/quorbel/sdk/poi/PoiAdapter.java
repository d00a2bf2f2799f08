package com.quorbel.sdk.poi;

/** Receives position descriptions from the library and hands them to the listener. */
public final class PoiAdapter {
    private PoiAdapter() {}

    public static void PoiCallBack(String key, PoiListener listener, int first, int second, String text) {
        if (listener != null) listener.PoiCallBack(key, first, second, text);
    }
}
