package com.quorbel.sdk.scheduler4webnative;

/** Receives the scheduler's app events from the library and hands them to the registered listener. */
public final class Scheduler4WebNativeAdapter {
    private Scheduler4WebNativeAdapter() {}

    public static void Scheduler4WebNativeCallBack(Scheduler4WebNativeFn listener, int code, int arg, String text) {
        if (listener != null) listener.Scheduler4WebNativeCallBack(code, arg, text);
    }
}
