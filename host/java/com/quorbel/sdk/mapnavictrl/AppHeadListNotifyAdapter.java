package com.quorbel.sdk.mapnavictrl;

/** Receives the library's head-list positions and hands them to the app's listeners. */
public final class AppHeadListNotifyAdapter {
    private AppHeadListNotifyAdapter() {}

    public static void AppHeadListNotifyCallBack(Position position) {
        AdapterLog.record("AppHeadListNotifyCallBack", position);
    }
}
