package com.quorbel.sdk.mapapi.search.core;

/** One POI of a search answer. */
public class POIInfo {
    public String address;
    public AdminRegion ar;
    public String data;
    public double distance;
    public POIType flag;
    public Geo geo;
    public String id;
    public Kind kind;
    public String name;
    public String postcode;
    public String py;
    public String relpid;
    public String rem;
    public boolean rpst;
    public String telephone;
    public String tran;

    public POIInfo() {}
}
