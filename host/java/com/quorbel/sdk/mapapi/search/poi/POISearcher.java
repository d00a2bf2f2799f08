package com.quorbel.sdk.mapapi.search.poi;

import java.util.ArrayList;
import java.util.List;

/**
 * POI search through the library: in a rectangle, in a city, or around a
 * point (degrees). The stand-in records every result the library delivers to
 * this object, in order of arrival.
 */
public class POISearcher {
    public final String name;
    private final List<POISearchResult> results = new ArrayList<>();

    public POISearcher() {
        this("");
    }

    public POISearcher(String name) {
        this.name = name;
    }

    public native int searchInBoundFromJNI(String keyword, double lat1, double lng1, double lat2, double lng2,
            int pagecap, int start, int sorttype, int orderby);

    public native int searchInCityFromJNI(String keyword, String city, int pagecap, int start, int sorttype,
            int orderby);

    public native int searchNearbyFromJNI(String keyword, double lat, double lng, int radius, int pagecap, int start,
            int sorttype, int orderby);

    /** Called by the library with the answer of a query this object started. */
    public synchronized void getPOISearchResultCallback(POISearchResult result) {
        results.add(result);
        notifyAll();
    }

    public synchronized int resultCount() {
        return results.size();
    }

    public synchronized POISearchResult result(int index) {
        return index < results.size() ? results.get(index) : null;
    }
}
