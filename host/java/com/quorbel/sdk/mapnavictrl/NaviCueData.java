package com.quorbel.sdk.mapnavictrl;

/** A cue: its text and the points it belongs to. */
public class NaviCueData {
    public String pCueMsg;
    public NaviCueOtherPoint pOtherCuePoint;
    public NaviCueVoicePoint pVoiceCuePoint;
    public NaviCueGuidePoint pNaviCueGuidePoint;

    public NaviCueData() {}
}
