package com.quorbel.sdk.api;

import com.quorbel.sdk.host.MainLooper;
import java.util.HashMap;
import java.util.Map;

/**
 * Motion sensors. A start gives (kind, callback number, user value) and gets
 * an identifier (1 to 32767, kept by callers in 16 bits); readings are injected
 * (by tests, by the sample app) and reach the library on the main looper as
 * SensorChanged(kind, callback number, reading index, reading, user value)
 * while that sensor is started.
 */
public class SensorDetector {
    private static final class Listener {
        final int kind;
        final int callback;
        final int user;

        Listener(int kind, int callback, int user) {
            this.kind = kind;
            this.callback = callback;
            this.user = user;
        }
    }

    private static volatile SensorDetector current;
    private final Map<Integer, Listener> listeners = new HashMap<>();
    private int nextId = 1;

    public SensorDetector() {
        current = this;
    }

    public synchronized int sys_sensorstart(int kind, int callback, int user) {
        if (listeners.size() >= Short.MAX_VALUE) return -1;
        while (listeners.containsKey(nextId)) nextId = nextId >= Short.MAX_VALUE ? 1 : nextId + 1;
        int id = nextId;
        nextId = nextId >= Short.MAX_VALUE ? 1 : nextId + 1;
        listeners.put(id, new Listener(kind, callback, user));
        return id;
    }

    public synchronized void sys_sensorstop(int id) {
        listeners.remove(id);
    }

    public static SensorDetector current() {
        return current;
    }

    /** Queues a reading of a started sensor; false when no such sensor is started. */
    public boolean post(int id, int index, float value) {
        synchronized (this) {
            if (!listeners.containsKey(id)) return false;
        }
        MainLooper.post(() -> {
            Listener l;
            synchronized (this) {
                l = listeners.get(id);
            }
            if (l != null) SensorChanged(l.kind, l.callback, index, value, l.user);
        });
        return true;
    }

    public native void SensorChanged(int a, int b, int c, float value, int d);
}
