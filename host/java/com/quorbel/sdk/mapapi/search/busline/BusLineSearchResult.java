package com.quorbel.sdk.mapapi.search.busline;

/** The answer of a bus line search. */
public class BusLineSearchResult {

    public BusLineSearchResult() {}
}
