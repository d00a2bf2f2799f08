package com.quorbel.sdk.mapnavictrl;

/** Route planning settings. */
public class NaviEnvironment {
    public int iPlanType;
    public boolean bAvoidTollRoad;
    public boolean bAvoidTrafficLights;
    public boolean bVoiceCueSimple;
    public int iNaviVoiceType;
    public int iNaviBypassPromptType;
    public int iNaviMode;
    public int uUserGender;
    public int VoiceType;

    public NaviEnvironment() {}
}
