package com.quorbel.sdk.api;

public class MediaPlay {
    public MediaPlay() {}

    public native void sys_meidaplayernotify(int h, int event, int a, int b);
}
