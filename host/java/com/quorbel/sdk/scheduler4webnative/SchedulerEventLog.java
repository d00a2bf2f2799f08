package com.quorbel.sdk.scheduler4webnative;

import java.util.ArrayList;
import java.util.List;

/**
 * A listener for both callbacks that records what it hears, one line a call:
 * "name event code arg text" or "name speech code text", a null text shown as
 * "<null>". Tests and the sample app read the lines with take().
 */
public final class SchedulerEventLog implements Scheduler4WebNativeFn, PfnSpeechSpotCB {
    private final String name;
    private final List<String> lines = new ArrayList<>();

    public SchedulerEventLog(String name) {
        this.name = name;
    }

    @Override
    public synchronized void Scheduler4WebNativeCallBack(int code, int arg, String text) {
        lines.add(name + " event " + code + " " + arg + " " + show(text));
    }

    @Override
    public synchronized void SpeechSpotCallBack(int code, String text) {
        lines.add(name + " speech " + code + " " + show(text));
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
