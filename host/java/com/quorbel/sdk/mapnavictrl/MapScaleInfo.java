package com.quorbel.sdk.mapnavictrl;

/** The scale bar: metres it stands for, its length in pixels, the scale id and the highest scale id. */
public class MapScaleInfo {
    public int scaleMeters;
    public byte scalePixels;
    public byte scaleid;
    public byte scalecount;

    public MapScaleInfo() {}
}
