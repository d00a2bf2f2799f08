package com.quorbel.sdk.scheduler4webnative;

/** Receives the scheduler's speech results from the library and hands them to the registered listener. */
public final class PfnSpeechSpotCBAdapter {
    private PfnSpeechSpotCBAdapter() {}

    public static void SpeechSpotCallBack(PfnSpeechSpotCB listener, int code, String text) {
        if (listener != null) listener.SpeechSpotCallBack(code, text);
    }
}
