package com.quorbel.sdk.mapapi.search.core;

/** A bus plan. */
public class Plan {

    public Plan() {}
}
