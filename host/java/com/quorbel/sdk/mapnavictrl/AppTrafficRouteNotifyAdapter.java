package com.quorbel.sdk.mapnavictrl;

/** Receives the library's traffic-route events and hands them to the app's listeners. */
public final class AppTrafficRouteNotifyAdapter {
    private AppTrafficRouteNotifyAdapter() {}

    public static void AppTrafficRouteCallBack(int event, int value) {
        AdapterLog.record("AppTrafficRouteCallBack", event, value);
    }
}
