package com.quorbel.sdk.scheduler4webnative;

/** The app's listener for the scheduler's app events (code, argument, text or null). */
public interface Scheduler4WebNativeFn {
    void Scheduler4WebNativeCallBack(int code, int arg, String text);
}
