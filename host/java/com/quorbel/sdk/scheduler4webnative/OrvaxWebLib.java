package com.quorbel.sdk.scheduler4webnative;

/**
 * The web-view bridge library, reached through the table the scheduler hands
 * out (Scheduler4WebNativeJni.SchedulerGetWebLib). A table of 0, or one that is
 * no longer live, makes every call do nothing.
 */
public final class OrvaxWebLib {
    private OrvaxWebLib() {}

    public static native void SetMsgFunName(int table, String name);

    public static native void Web2NaviveEvent(int table, int code, int arg, String text);

    public static native void LuaDoString(int table, String text);

    /** The oldest queued callback data when id is the top page; null otherwise. */
    public static native String GetCallBackQueueData(int table, String id);

    public static native void PushWebViewQueue(int table, String id);

    public static native void PopWebViewQueue(int table, String id);

    public static native void CleanWebViewQueue(int table);
}
