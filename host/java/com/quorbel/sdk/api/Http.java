package com.quorbel.sdk.api;

public class Http {
    public Http() {}

    public native void sys_httpEvent(int h, int event, int value, int data);

    public native void sys_httpEvent(int h, int event, int value, byte[] data);

    public native void sys_httpEvent(int h, int event, int value, String text);
}
