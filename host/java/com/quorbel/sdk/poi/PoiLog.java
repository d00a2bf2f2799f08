package com.quorbel.sdk.poi;

import java.util.ArrayList;
import java.util.List;

/**
 * A listener that records each description as one line "name key first second
 * text", a null text shown as "<null>". Tests and the sample app read the lines
 * with take().
 */
public final class PoiLog implements PoiListener {
    private final String name;
    private final List<String> lines = new ArrayList<>();

    public PoiLog(String name) {
        this.name = name;
    }

    @Override
    public synchronized void PoiCallBack(String key, int first, int second, String text) {
        lines.add(name + " " + show(key) + " " + first + " " + second + " " + show(text));
    }

    /** The lines recorded since the last take, joined with newlines; clears them. */
    public synchronized String take() {
        String r = String.join("\n", lines);
        lines.clear();
        return r;
    }

    private static String show(String text) {
        return text == null ? "<null>" : "\"" + text + "\"";
    }
}
