package com.quorbel.sdk.mapnavictrl;

/** Receives the library's friend events and hands them to the app's listeners. */
public final class AppFriendNotifyAdapter {
    private AppFriendNotifyAdapter() {}

    public static void AppFriendCallBack(int event, int code, FriendUpdate update) {
        AdapterLog.record("AppFriendCallBack/update", event, code, update);
    }
    public static void AppFriendCallBack(int event, int code, boolean flag) {
        AdapterLog.record("AppFriendCallBack/flag", event, code, flag);
    }
    public static void AppFriendCallBack(int event, int code, String text) {
        AdapterLog.record("AppFriendCallBack/text", event, code, text);
    }
    public static void AppFriendCallBack(int event, int code, FriendInfo info) {
        AdapterLog.record("AppFriendCallBack/info", event, code, info);
    }
}
