package com.quorbel.sdk.mapnavictrl;

/** A detour offered: its tip, its voice and where it leaves and rejoins the route. */
public class NaviDetourInfo {
    public String pDetourMsg;
    public NaviCueVoicePoint pDetourVoice;
    public Mercator stDetourStart;
    public Mercator stDetourEnd;

    public NaviDetourInfo() {}
}
