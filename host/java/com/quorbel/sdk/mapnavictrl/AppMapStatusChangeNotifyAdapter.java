package com.quorbel.sdk.mapnavictrl;

import com.quorbel.sdk.mapshell.MKBaseMapStatus;

/** Receives the library's map status changes and hands them to the app's listeners. */
public final class AppMapStatusChangeNotifyAdapter {
    private AppMapStatusChangeNotifyAdapter() {}

    public static void AppMapStatusChangeNotifyCallBack(int event, MKBaseMapStatus status) {
        AdapterLog.record("AppMapStatusChangeNotifyCallBack", event, status);
    }
}
