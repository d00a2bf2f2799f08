package com.quorbel.sample;

/** The library's map service base URL, set through the sample's host natives. */
final class MapServiceSetting {
    private MapServiceSetting() {}

    /** 1 when set, 0 when the library refused the URL, -1 when the library has no such setting. */
    static int setBaseUrl(String library, String url) {
        return nativeSetBaseUrl(library, url);
    }

    private static native int nativeSetBaseUrl(String library, String url);
}
