package com.quorbel.sdk.mapnavictrl;

/** A cue that is not a turn (camera, toll gate, ...) and its distances. */
public class NaviCueOtherPoint {
    public int iCueType;
    public int dwCueValueDistance;
    public int dwCueDistance;

    public NaviCueOtherPoint() {}
}
