package com.quorbel.sdk.mapnavictrl;

/** Receives the library's map-click selections and hands them to the app's listeners. */
public final class AppMapClickNotifyAdapter {
    private AppMapClickNotifyAdapter() {}

    public static void AppMapClickNotifyCallBack(int event, String data) {
        AdapterLog.record("AppMapClickNotifyCallBack", event, data);
    }
}
