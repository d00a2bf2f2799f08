package com.quorbel.sdk.mapnavictrl;

/** A point in Mercator coordinates. */
public class Mercator {
    public int ix;
    public int iy;

    public Mercator() {}
}
