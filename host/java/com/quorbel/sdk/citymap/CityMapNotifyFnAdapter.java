package com.quorbel.sdk.citymap;

import java.util.ArrayList;
import java.util.List;

/**
 * Receives the download events of every city-map handle: 0 started, 1 total
 * size, 2 not enough space, 3 progress percent, 4 complete, 5 failed, 6
 * unpacking started, 7 unpacking finished, 9 an area configuration (its code
 * and date). Records them ("event code value") for tests and the sample app
 * and tells the listeners.
 */
public final class CityMapNotifyFnAdapter {
    /** Told of every event, on the thread that delivered it. */
    public interface Listener {
        void onEvent(int event, int code, int value);
    }

    private static final List<String> lines = new ArrayList<>();
    private static final List<Listener> listeners = new ArrayList<>();

    private CityMapNotifyFnAdapter() {}

    public static void CityMapNotifyCallBack(int event, int code, int value) {
        List<Listener> copy;
        synchronized (CityMapNotifyFnAdapter.class) {
            lines.add(event + " " + code + " " + value);
            copy = new ArrayList<>(listeners);
        }
        for (Listener l : copy) l.onEvent(event, code, value);
    }

    public static synchronized void addListener(Listener l) {
        listeners.add(l);
    }

    public static synchronized void removeListener(Listener l) {
        listeners.remove(l);
    }

    /** The events recorded since the last take, one "event code value" line each; clears them. */
    public static synchronized String take() {
        String r = String.join("\n", lines);
        lines.clear();
        return r;
    }
}
