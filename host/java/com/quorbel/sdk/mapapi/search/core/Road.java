package com.quorbel.sdk.mapapi.search.core;

/** The nearest road. */
public class Road {
    public String name;
    public double distance;

    public Road() {}
}
