package com.quorbel.sdk.poi;

/** Hears the description of a position asked with PoiCtrl.requestPositionDescription. */
public interface PoiListener {
    void PoiCallBack(String key, int first, int second, String text);
}
