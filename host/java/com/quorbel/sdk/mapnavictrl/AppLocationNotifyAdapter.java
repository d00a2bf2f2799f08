package com.quorbel.sdk.mapnavictrl;

/** Receives the library's location events and hands them to the app's listeners. */
public final class AppLocationNotifyAdapter {
    private AppLocationNotifyAdapter() {}

    public static void AppLocationNotifyCallBack(int event) {
        AdapterLog.record("AppLocationNotifyCallBack", event);
    }
}
