package com.quorbel.sdk.api;

public class TSocket {
    public TSocket() {}

    public native void sys_socketEvent(int h, int event, int a, int b);

    public native void sys_socketEvent(int h, int event, String text, int value);

    public native void sys_socketEvent(int h, int event, int len, byte[] data);
}
