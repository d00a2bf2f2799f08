package com.quorbel.sdk.mapapi.search.poi;

/** The answer of a POI search. */
public class POISearchResult {
    public int status;
    public long time;
    public int total;
    public java.util.List<Object> pois;

    public POISearchResult() {}
}
