package com.quorbel.sdk.scheduler4webnative;

/** The app's listener for the scheduler's speech results (code 1 to 6, text or null). */
public interface PfnSpeechSpotCB {
    void SpeechSpotCallBack(int code, String text);
}
