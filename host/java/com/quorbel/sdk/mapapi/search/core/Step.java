package com.quorbel.sdk.mapapi.search.core;

/** A step of a bus plan. */
public class Step {

    public Step() {}
}
