package com.quorbel.sdk.mapapi.search.core;

/** The nearest crossing. */
public class AC {
    public String name1;
    public String name2;
    public double distance;
    public String direction;

    public AC() {}
}
