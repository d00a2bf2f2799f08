package com.quorbel.sdk.mapnavictrl;

/** A screen point in pixels. */
public class Point {
    public int x;
    public int y;

    public Point() {}
}
