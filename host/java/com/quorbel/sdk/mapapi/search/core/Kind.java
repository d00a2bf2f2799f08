package com.quorbel.sdk.mapapi.search.core;

/** The category of a POI. */
public class Kind {
    public String code;
    public String name;

    public Kind() {}
}
