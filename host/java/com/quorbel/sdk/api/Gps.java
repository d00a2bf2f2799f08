package com.quorbel.sdk.api;

public class Gps {
    public Gps() {}

    public native void sys_gpsChange(double a, double b, double c, double d);
}
