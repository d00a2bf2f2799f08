package com.quorbel.sdk.api;

import com.quorbel.sdk.host.HostClock;
import com.quorbel.sdk.host.HostRoots;
import com.quorbel.sdk.host.MainLooper;
import java.io.ByteArrayInputStream;
import java.io.File;
import java.util.HashSet;
import java.util.Set;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioSystem;

/**
 * A media player that makes no sound but keeps a player's state and timing:
 * a sound plays for its length on the host clock (virtual in tests), then
 * completes.
 *
 * States: 0 idle (made, not initialised), 1 ready (initialised, stopped or
 * finished), 2 playing, 3 paused.
 * Requests answer 1 when done, 0 when refused (wrong state, nothing to play).
 * Notifications, on the main looper: (event, state after it, detail) with
 * events 1 started (detail: length in ms), 2 paused, 3 resumed, 4 stopped
 * (detail: position in ms), 5 completed (detail: length in ms).
 * The length comes from the sound's header where Java can read it (WAV, AU,
 * AIFF), else from its size at 16000 bytes a second (128 kbit/s, the rate of
 * typical compressed prompts).
 */
public class MediaPlay {
    public static final int IDLE = 0;
    public static final int READY = 1;
    public static final int PLAYING = 2;
    public static final int PAUSED = 3;
    public static final int EV_STARTED = 1;
    public static final int EV_PAUSED = 2;
    public static final int EV_RESUMED = 3;
    public static final int EV_STOPPED = 4;
    public static final int EV_COMPLETED = 5;

    private static final Set<MediaPlay> live = new HashSet<>();

    private int handle;
    private int state = IDLE;
    private volatile boolean destroyed;
    private long length;
    private long playedBefore;
    private long startedAt;
    private long generation;
    private final End end = new End();

    /** The end of the current sound, on the host clock. */
    private final class End extends Timerr {
        @Override
        public void expire(long g) {
            complete(g);
        }
    }

    public MediaPlay() {}

    public void sys_mediaplayercreate(int h) {
        com.quorbel.sdk.host.CreateFault.check(this);
        handle = h;
        synchronized (live) {
            live.add(this);
        }
    }

    public synchronized void sys_mediaplayerinit() {
        if (!destroyed && state == IDLE) state = READY;
    }

    public synchronized int sys_mediaplayergetstate() {
        return state;
    }

    public int sys_mediaplayer_playlocalfile(String path) {
        File f = HostRoots.resolve(path);
        if (f == null || !f.isFile() || f.length() == 0) return 0;
        long ms;
        try {
            ms = lengthOf(AudioSystem.getAudioFileFormat(f));
        } catch (Exception e) {
            ms = -1;
        }
        if (ms <= 0) ms = Math.max(1, f.length() / 16);
        return play(ms);
    }

    public int sys_mediaplayer_playstream(byte[] data, int len) {
        if (data == null) return 0;
        int n = Math.max(0, Math.min(len, data.length));
        if (n == 0) return 0;
        long ms;
        try {
            ms = lengthOf(AudioSystem.getAudioFileFormat(new ByteArrayInputStream(data, 0, n)));
        } catch (Exception e) {
            ms = -1;
        }
        if (ms <= 0) ms = Math.max(1, n / 16);
        return play(ms);
    }

    public synchronized int sys_mediaplayer_pause() {
        if (destroyed || state != PLAYING) return 0;
        playedBefore = position();
        generation++;
        state = PAUSED;
        notifyLater(EV_PAUSED, playedBefore);
        return 1;
    }

    public synchronized int sys_mediaplayer_resume() {
        if (destroyed || state != PAUSED) return 0;
        state = PLAYING;
        startedAt = HostClock.now();
        schedule();
        notifyLater(EV_RESUMED, playedBefore);
        return 1;
    }

    public synchronized int sys_mediaplayer_stop() {
        if (destroyed || (state != PLAYING && state != PAUSED)) return 0;
        stopNow();
        return 1;
    }

    /** Stops every player that plays or is paused. */
    public int sys_mediaplayer_stopall() {
        MediaPlay[] all;
        synchronized (live) {
            all = live.toArray(new MediaPlay[0]);
        }
        for (MediaPlay p : all) p.sys_mediaplayer_stop();
        return 1;
    }

    public synchronized void sys_mediaplayerdestory() {
        destroyed = true;
        generation++;
        state = IDLE;
        synchronized (live) {
            live.remove(this);
        }
    }

    private synchronized int play(long ms) {
        if (destroyed) return 0;
        if (state == PLAYING || state == PAUSED) stopNow();  // a new sound replaces the old
        length = ms;
        playedBefore = 0;
        startedAt = HostClock.now();
        state = PLAYING;
        schedule();
        notifyLater(EV_STARTED, length);
        return 1;
    }

    private void stopNow() {
        long at = position();
        generation++;
        state = READY;
        notifyLater(EV_STOPPED, at);
    }

    private long position() {
        if (state != PLAYING) return playedBefore;
        return Math.min(length, playedBefore + Math.max(0, HostClock.now() - startedAt));
    }

    private void schedule() {
        long left = Math.max(0, length - playedBefore);
        HostClock.schedule(end, ++generation, (int) Math.min(Integer.MAX_VALUE, left));
    }

    private synchronized void complete(long g) {
        if (destroyed || state != PLAYING || g != generation) return;
        state = READY;
        playedBefore = length;
        notifyLater(EV_COMPLETED, length);
    }

    private void notifyLater(int event, long detail) {
        final int h = handle;
        final int s = state;
        final int d = (int) Math.min(Integer.MAX_VALUE, detail);
        MainLooper.post(() -> {
            if (!destroyed) sys_meidaplayernotify(h, event, s, d);
        });
    }

    private static long lengthOf(AudioFileFormat format) {
        long frames = format.getFrameLength();
        float rate = format.getFormat().getFrameRate();
        if (frames <= 0 || rate <= 0) return -1;
        return Math.max(1, (long) (frames * 1000.0 / rate));
    }

    public native void sys_meidaplayernotify(int h, int event, int a, int b);
}
