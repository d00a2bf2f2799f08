package com.quorbel.sdk.mapnavictrl;

/** The vehicle's speed and heading. */
public class NaviDrawPoint {
    public double dSpeed;
    public double dDirection;

    public NaviDrawPoint() {}
}
