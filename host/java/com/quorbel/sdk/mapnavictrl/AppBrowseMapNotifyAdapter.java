package com.quorbel.sdk.mapnavictrl;

/** Receives the library's browse-map events and hands them to the app's listeners. */
public final class AppBrowseMapNotifyAdapter {
    /** The browse-map events, as the library's map module numbers them. */
    public static final int BROWSE_ANIMATE = 1;
    public static final int BROWSE_REDRAW = 2;
    public static final int BROWSE_DOWNLOAD_OFFER = 8;
    public static final int BROWSE_ANIMATION_START = 10;
    public static final int BROWSE_ANIMATION_END = 11;

    private AppBrowseMapNotifyAdapter() {}

    public static void AppBrowseMapNotifyCallBack(int event, String data) {
        AdapterLog.record("AppBrowseMapNotifyCallBack", event, data);
    }
}
