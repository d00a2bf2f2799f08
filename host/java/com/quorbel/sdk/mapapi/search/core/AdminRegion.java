package com.quorbel.sdk.mapapi.search.core;

/** Country, province, city and district of a place. */
public class AdminRegion {
    public String country;
    public String provcode;
    public String provname;
    public String citycode;
    public String cityname;
    public String distcode;
    public String distname;

    public AdminRegion() {}
}
