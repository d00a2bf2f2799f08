package com.quorbel.sdk.mapnavictrl;

/** A screen point in pixels, as floats. */
public class FFPoint {
    public float x;
    public float y;

    public FFPoint() {}
}
