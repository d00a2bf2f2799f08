package com.quorbel.sdk.mapapi.search.geocode;

import java.util.ArrayList;
import java.util.List;

/**
 * Reverse geocoding through the library. The stand-in records every result
 * the library delivers to this object, in order of arrival.
 */
public class GeoCoder {
    public final String name;
    private final List<ReverseGeoCodeResult> results = new ArrayList<>();

    public GeoCoder() {
        this("");
    }

    public GeoCoder(String name) {
        this.name = name;
    }

    /** Starts a reverse geocode of a point in degrees; always 1. */
    public native int reverseGeoCodeFromJNI(double lat, double lng);

    public int reverseGeoCode(double lat, double lng) {
        return reverseGeoCodeFromJNI(lat, lng);
    }

    /** Called by the library with the answer of a query this object started. */
    public synchronized void getReverseGeoCodeResultCallback(ReverseGeoCodeResult result) {
        results.add(result);
        notifyAll();
    }

    public synchronized int resultCount() {
        return results.size();
    }

    public synchronized ReverseGeoCodeResult result(int index) {
        return index < results.size() ? results.get(index) : null;
    }
}
