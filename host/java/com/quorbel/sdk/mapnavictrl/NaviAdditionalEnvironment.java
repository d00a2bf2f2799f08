package com.quorbel.sdk.mapnavictrl;

/** Navigation settings: simulated or real, and the route type. */
public class NaviAdditionalEnvironment {
    public boolean bSimulation;
    public int iRouteType;

    public NaviAdditionalEnvironment() {}
}
