package com.quorbel.sdk.api;

public class LLocation {
    public LLocation() {}

    public native void sys_llocationNotify(double a, double b, double c);
}
