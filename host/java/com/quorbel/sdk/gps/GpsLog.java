package com.quorbel.sdk.gps;

import java.util.ArrayList;
import java.util.List;

/**
 * A listener that records each fix as one line "name lon lat speed course
 * altitude radius". Tests and the sample app read the lines with take().
 */
public final class GpsLog implements GpsListener {
    private final String name;
    private final List<String> lines = new ArrayList<>();

    public GpsLog(String name) {
        this.name = name;
    }

    @Override
    public synchronized void GpsCallBack(double lon, double lat, double speed, double course, double altitude,
            double radius) {
        lines.add(name + " " + lon + " " + lat + " " + speed + " " + course + " " + altitude + " " + radius);
    }

    /** The lines recorded since the last take, joined with newlines; clears them. */
    public synchronized String take() {
        String r = String.join("\n", lines);
        lines.clear();
        return r;
    }
}
