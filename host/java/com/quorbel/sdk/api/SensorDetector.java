package com.quorbel.sdk.api;

public class SensorDetector {
    public SensorDetector() {}

    public native void SensorChanged(int a, int b, int c, float value, int d);
}
