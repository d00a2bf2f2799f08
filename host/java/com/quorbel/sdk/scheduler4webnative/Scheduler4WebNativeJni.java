package com.quorbel.sdk.scheduler4webnative;

/**
 * The scheduler of the script side: start-up, package unpacking, messages
 * between web views, scripts and the app, speech state. The scheduler, its
 * script state and its web-library table come back as handle ids.
 */
public final class Scheduler4WebNativeJni {
    private Scheduler4WebNativeJni() {}

    public static native int Scheduler4WebNativeCreate();

    public static native void Scheduler4WebNativeDestroy();

    /** Starts the scripts for the app version (the first length bytes of version). */
    public static native void Scheduler4WebNativeInit(int density, byte[] version, int length, int appid, int kind);

    public static native void SchedulerRegisterEventCB(Scheduler4WebNativeFn listener);

    public static native void SchedulerSetSpeechSpotCB(PfnSpeechSpotCB listener);

    public static native void SchedulerNative2WebMessage(int code, String text);

    public static native boolean SchedulerSetCallBackQueueData(String text);

    public static native boolean SchedulerPopWebViewQueue(String id);

    public static native int SchedulerCleanWebViewQueue();

    public static native void SchedulerSetDeviceToken(String token);

    public static native void SchedulerSpeechSpotResult(String text);

    public static native void SchedulerSpeechFirstStep();

    public static native void SchedulerSpeechUpdateSucceed();

    public static native void SchedulerUnZipLuaFinished();

    public static native int SchedulerUnZipLuaFile(int kind);

    public static native int SchedulerUnZipDynamicPageFile(int kind);

    public static native int SchedulerUnZipWebresFile(int kind, int variant);

    public static native void SchedulerUnZipWebresFinished(int variant);

    public static native int SchedulerRemoveWebres(int variant);

    public static native int SchedulerGenderChange(int variant);

    public static native void SchedulerSetAppBackGround(boolean background);

    public static native void SchedulerHasPaymentApp(boolean has);

    public static native int SchedulerGetLuaState();

    public static native int SchedulerGetWebLib();
}
