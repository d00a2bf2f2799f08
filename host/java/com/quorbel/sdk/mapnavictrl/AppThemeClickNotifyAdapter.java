package com.quorbel.sdk.mapnavictrl;

/** Receives the library's theme clicks and hands them to the app's listeners. */
public final class AppThemeClickNotifyAdapter {
    private AppThemeClickNotifyAdapter() {}

    public static void AppThemeClickCallBack(int event, String text) {
        AdapterLog.record("AppThemeClickCallBack/text", event, text);
    }
    public static void AppThemeClickCallBack(int event, Position position, String text) {
        AdapterLog.record("AppThemeClickCallBack/position", event, position, text);
    }
}
