package com.quorbel.sdk.mapnavictrl;

/** Receives the library's destination positions and hands them to the app's listeners. */
public final class AppShowDestNotifyAdapter {
    private AppShowDestNotifyAdapter() {}

    public static void AppShowDestNotifyCallBack(Position position) {
        AdapterLog.record("AppShowDestNotifyCallBack", position);
    }
}
