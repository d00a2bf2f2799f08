package com.quorbel.sdk.mapapi.search.core;

/** A walk of a bus plan. */
public class Walk {

    public Walk() {}
}
