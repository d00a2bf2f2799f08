package com.quorbel.sdk.mapnavictrl;

/** A spoken cue and its sound data. */
public class NaviCueVoicePoint {
    public int iCueType;
    public int dwNaviSizeWavData;
    public byte[] pNaviWavData;

    public NaviCueVoicePoint() {}
}
