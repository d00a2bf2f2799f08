package com.quorbel.sdk.mapnavictrl;

/** Receives the library's navigation reports and hands them to the app's listeners. */
public final class AppNaviResponeNotifyAdapter {
    private AppNaviResponeNotifyAdapter() {}

    public static void AppNaviResponeNotifyCallBack(int code, NaviMatchInfo info, int value) {
        AdapterLog.record("AppNaviResponeNotifyCallBack", code, info, value);
    }
}
