package com.quorbel.sdk.mapnavictrl;

/** Receives the library's chauffeur texts and hands them to the app's listeners. */
public final class AppChauffeurNotifyAdapter {
    private AppChauffeurNotifyAdapter() {}

    public static void AppChauffeurCallBack(String text) {
        AdapterLog.record("AppChauffeurCallBack", text);
    }
}
