package com.quorbel.sdk.mapnavictrl;

/** Receives the library's browse-map events and hands them to the app's listeners. */
public final class AppBrowseMapNotifyAdapter {
    private AppBrowseMapNotifyAdapter() {}

    public static void AppBrowseMapNotifyCallBack(int event, String data) {
        AdapterLog.record("AppBrowseMapNotifyCallBack", event, data);
    }
}
