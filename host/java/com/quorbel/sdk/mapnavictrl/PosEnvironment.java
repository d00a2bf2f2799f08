package com.quorbel.sdk.mapnavictrl;

/** Start and end of a route with their POI ids. */
public class PosEnvironment {
    public Position stStart;
    public Position stEnd;
    public String pstEndGid;
    public String pstStartGid;

    public PosEnvironment() {}
}
