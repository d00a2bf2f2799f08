package com.quorbel.sdk.mapnavictrl;

/** Receives the library's POI events and hands them to the app's listeners. */
public final class AppShowPoiNotifyAdapter {
    private AppShowPoiNotifyAdapter() {}

    public static void AppShowPoiNotifyCallBack(int event, PoiData poi) {
        AdapterLog.record("AppShowPoiNotifyCallBack", event, poi);
    }
}
