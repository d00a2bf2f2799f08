package com.quorbel.sdk.mapnavictrl;

/** Receives the library's meeting distances and hands them to the app's listeners. */
public final class AppMeet2DistanceNotifyAdapter {
    private AppMeet2DistanceNotifyAdapter() {}

    public static void AppMeet2DistanceNotifyCallBack(int event, int a, int b) {
        AdapterLog.record("AppMeet2DistanceNotifyCallBack", event, a, b);
    }
}
