package com.quorbel.sample;

import com.quorbel.sdk.host.HostActivity;
import com.quorbel.sdk.host.MainLooper;
import com.quorbel.sdk.host.OffscreenGl;
import com.quorbel.sdk.mapnavictrl.AdapterLog;
import com.quorbel.sdk.mapnavictrl.MapNaviCtrlJni;
import com.quorbel.sdk.mapnavictrl.MapScaleInfo;
import com.quorbel.sdk.mapnavictrl.Position;
import com.quorbel.sdk.mapshell.MapBaseControllerJni;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Locale;

/**
 * The scripted map session, played on the app's GL thread as a GLSurfaceView
 * renderer would: the thread makes the EGL context, creates and starts the
 * controller, answers the browse-map notifications with redraws and plays the
 * gestures. The same thread pumps the main looper, so timer and network events
 * and GL calls never overlap (the library expects them serialised).
 */
final class MapSession {
    private static final int W = SampleApp.WIDTH;
    private static final int H = SampleApp.HEIGHT;
    private static final int START_SCALE = 14;  // 2 m a pixel

    // Touch kinds of MapNaviCtrl_KeyTouchEvent.
    private static final int DOWN = 2, MOVE = 3, UP = 4, ROTATE = 5, PINCH = 7, PINCH_END = 8, ZOOM_IN = 9,
            ZOOM_OUT = 10;
    // Browse-map events.
    private static final int ANIMATE = 1, REDRAW = 2;
    private static final int FRAME_MS = 33;
    // The view counts as still after this long without a change.
    private static final int VIEW_STILL_MS = 100;
    // Timers falling due within this long still belong to the step: the layers'
    // start delays (900 ms base map and buildings, 1000 ms traffic); polls and
    // expiries come later and do not.
    private static final int STEP_TIMERS_MS = 2000;
    // How long nothing in hand confirms a frame the base map calls incomplete.
    private static final int IDLE_CONFIRM_MS = 200;

    private final Path frames;
    private final double lon;
    private final double lat;
    private final int maxSteps;
    private volatile boolean redrawWanted;
    private volatile boolean animateWanted;
    private volatile boolean redrawSeen;
    private long lastFrame;
    private int handle;
    // The map-shell controller of the same map, for its load-finished query.
    private int shell;
    private int result = 1;
    // The running session, for steps that write more than their one frame.
    private static volatile MapSession current;
    private OffscreenGl surface;
    private int frameNumber;
    private long framesDrawn;

    private interface Gesture {
        void play() throws InterruptedException;
    }

    private record Step(String name, String what, Gesture gesture) {}

    /** Called on the GL thread with the controller handle once the first step's frame is written. */
    static final List<java.util.function.IntConsumer> AFTER_FIRST_STEP = new java.util.concurrent.CopyOnWriteArrayList<>();

    /** A step other parts of the sample add after the scripted ones; play gets the controller handle. */
    record Extra(String name, String what, java.util.function.IntConsumer play) {}
    static final List<Extra> EXTRA_STEPS = new java.util.concurrent.CopyOnWriteArrayList<>();
    /** Steps played after the session's, however many of those --steps let through. */
    static final List<Extra> AFTER_SESSION = new java.util.concurrent.CopyOnWriteArrayList<>();
    /** Called on the GL thread with the step's name and the controller handle once its frame is written. */
    static final List<java.util.function.ObjIntConsumer<String>> AFTER_FRAME =
            new java.util.concurrent.CopyOnWriteArrayList<>();
    /** Called on the GL thread with the controller handle before the controller goes. */
    static final List<java.util.function.IntConsumer> BEFORE_DESTROY =
            new java.util.concurrent.CopyOnWriteArrayList<>();

    MapSession(Path frames, double lon, double lat, int maxSteps) {
        this.frames = frames;
        this.lon = lon;
        this.lat = lat;
        this.maxSteps = maxSteps;
    }

    /** Runs the session on a new GL thread; 0 when every step went through. */
    int runOnGlThread() throws InterruptedException {
        Thread gl = new Thread(this::glThread, "GLThread");
        gl.start();
        gl.join();
        return result;
    }

    private void glThread() {
        OffscreenGl gl;
        try {
            gl = OffscreenGl.create(W, H);
        } catch (IllegalStateException e) {
            System.out.println(e.getMessage());
            return;
        }
        AdapterLog.Listener listener = (method, args) -> {
            if (!method.equals("AppBrowseMapNotifyCallBack") || args.length == 0) return;
            int event = (Integer) args[0];
            if (event == REDRAW) {
                redrawWanted = true;
                redrawSeen = true;
            }
            if (event == ANIMATE) animateWanted = true;
        };
        AdapterLog.addListener(listener);
        surface = gl;
        current = this;
        try {
            result = play(gl) ? 0 : 1;
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        } finally {
            current = null;
            surface = null;
            AdapterLog.removeListener(listener);
            gl.destroy();
        }
    }

    private boolean play(OffscreenGl gl) throws InterruptedException {
        System.out.println("GL thread: " + W + " x " + H + " offscreen EGL surface");
        handle = MapNaviCtrlJni.MapNaviCtrl_Create(W, H);
        if (handle == 0) {
            System.out.println("controller: creation failed");
            return false;
        }
        boolean ok = check("create controls", MapNaviCtrlJni.MapNaviCtrl_CreateControls(handle))
                && check("register the map notifications", MapNaviCtrlJni.MapNaviCtrl_MapNotify(handle));
        // Init answers whether it closed the resource file it had open: 0 is no failure.
        if (ok) check("init (surface created)", MapNaviCtrlJni.MapNaviCtrl_Init(handle));
        if (ok) ok = check("map start", MapNaviCtrlJni.MapNaviCtrl_MapStart(handle));
        shell = MapBaseControllerJni.MapControllerCreate(handle);
        if (ok) ok = playSteps(gl);
        for (java.util.function.IntConsumer c : BEFORE_DESTROY) c.accept(handle);
        MapBaseControllerJni.MapControllerDestroy(shell);
        shell = 0;
        RouteOverlay.detach();
        MapNaviCtrlJni.MapNaviCtrl_Fini(handle);
        check("destroy", MapNaviCtrlJni.MapNaviCtrl_Destroy(handle));
        handle = 0;
        AdapterLog.take();
        return ok;
    }

    private boolean playSteps(OffscreenGl gl) throws InterruptedException {
        final int cx = W / 2, cy = H / 2;
        int lonUnits = (int) Math.floor(lon * 3600000), latUnits = (int) Math.floor(lat * 3600000);
        List<Step> steps = List.of(
                new Step("start", String.format(Locale.ROOT, "the town at %.5f, %.5f, scale %d", lon, lat, START_SCALE),
                        () -> MapNaviCtrlJni.MapNaviCtrl_DrawMap(handle, lonUnits, latUnits, START_SCALE)),
                new Step("pan", "a slow drag 160 px left and 80 px up", () -> drag(cx, cy, -160, -80, 10, 30)),
                new Step("fling", "a quick swipe to the right", () -> drag(cx - 120, cy, 240, 0, 4, 10)),
                new Step("zoom-in", "a double tap's zoom in at the centre", () -> touch(ZOOM_IN, cx, cy, 0)),
                new Step("pinch", "fingers pinched together: zoomed out a little", () -> {
                    for (int i = 0; i < 4; i++) touch(PINCH, cx, cy, 92f);
                    touch(PINCH_END, cx, cy, 100f);
                }),
                new Step("rotate", "two fingers turned by 45 degrees", () -> {
                    for (int i = 0; i < 3; i++) touch(ROTATE, cx, cy, 15f);
                }),
                new Step("zoom-out", "a two-finger tap's zoom out", () -> touch(ZOOM_OUT, cx, cy, 0)),
                new Step("north-up", "the compass command turns the map back to north",
                        () -> MapNaviCtrlJni.MapNaviCtrl_ResetMapDirection(handle)),
                new Step("back-to-town", "a command puts the town centre back at street level",
                        () -> MapNaviCtrlJni.MapNaviCtrl_DrawMap(handle, lonUnits, latUnits, START_SCALE + 1)));

        // After the scripted steps: the sample route over the whole drive.
        if (RouteOverlay.ready()) {
            steps = new java.util.ArrayList<>(steps);
            steps.add(new Step("route", "the sample route in traffic colours with its arrow, walk and track",
                    () -> RouteOverlay.show(handle, W, H)));
        }
        if (!EXTRA_STEPS.isEmpty()) {
            steps = new java.util.ArrayList<>(steps);
            for (Extra e : EXTRA_STEPS) steps.add(new Step(e.name(), e.what(), () -> e.play().accept(handle)));
        }

        if (!AFTER_SESSION.isEmpty()) {
            steps = new java.util.ArrayList<>(steps.subList(0, Math.min(maxSteps, steps.size())));
            for (Extra e : AFTER_SESSION) steps.add(new Step(e.name(), e.what(), () -> e.play().accept(handle)));
        }

        // The first frame of the surface.
        redraw(true);
        boolean ok = true;
        int n = 0;
        for (Step step : steps) {
            if (n >= maxSteps && AFTER_SESSION.isEmpty()) break;
            n++;
            step.gesture().play();
            settle(n == 1, n == 1 ? 30000 : 10000);
            if (!writeFrame(step.name(), step.what())) {
                ok = false;
                if (!Files.isDirectory(frames)) return false;
                continue;
            }
            if (step.name().equals("route")) RouteOverlay.finish();
            for (java.util.function.ObjIntConsumer<String> c : AFTER_FRAME) c.accept(step.name(), handle);
            if (n == 1) for (java.util.function.IntConsumer c : AFTER_FIRST_STEP) c.accept(handle);
        }
        return ok;
    }

    // The view as it stands now as the next numbered frame; false when it was not written.
    private boolean writeFrame(String stepName, String what) {
        String name = String.format(Locale.ROOT, "%02d-%s.png", ++frameNumber, stepName);
        Path file = frames.resolve(name);
        try {
            Files.createDirectories(frames);
        } catch (java.io.IOException e) {
            System.out.println("cannot make " + frames + ": " + e.getMessage());
            return false;
        }
        redraw(redrawWanted);
        if (!surface.readPixelsToPng(file.toString())) {
            System.out.println("frame " + name + ": not written (" + OffscreenGl.lastError() + ")");
            return false;
        }
        System.out.println("frame " + name + ": " + what + "; " + describeView());
        return true;
    }

    /**
     * From a step on the GL thread while the view follows something moving
     * (the vehicle): writes the view once the frame asked for is drawn, its
     * base map had all its images and no request or library thread is still
     * working for it, waiting at most maxMs; false when there is no session or
     * the frame was not written.
     */
    static boolean movingFrame(String name, String what, int maxMs) throws InterruptedException {
        MapSession s = current;
        if (s == null) return false;
        s.awaitDrawnFrame(maxMs);
        return s.writeFrame(name, what);
    }

    private void awaitDrawnFrame(int maxMs) throws InterruptedException {
        long start = System.nanoTime();
        long drawnBefore = framesDrawn;
        while (ms(start) < maxMs) {
            MainLooper.waitAndPump(2);
            serveRedraws();
            if (framesDrawn == drawnBefore && (redrawWanted || animateWanted)) continue;
            if (HostActivity.requests() > 0 || HostActivity.threads() > 0) continue;
            if (MapBaseControllerJni.isMapLoadFinish(shell) != 0) break;
        }
        AdapterLog.take();
    }

    /** From a step on the GL thread: runs the looper and answers redraws for about ms milliseconds. */
    static void pump(int ms) throws InterruptedException {
        MapSession s = current;
        if (s != null) s.runFor(ms);
    }

    private String describeView() {
        Position p = MapNaviCtrlJni.MapNaviCtrl_CenterPosition(handle);
        MapScaleInfo s = MapNaviCtrlJni.MapNaviCtrl_GetMapScale(handle);
        int angle = MapNaviCtrlJni.MapNaviCtrl_GetMapDirection(handle);
        StringBuilder b = new StringBuilder();
        if (p != null) b.append(String.format(Locale.ROOT, "centre %.5f, %.5f", p.lon / 3600000.0, p.lat / 3600000.0));
        if (s != null) b.append(", scale ").append(s.scaleid);
        b.append(", direction ").append(angle);
        return b.toString();
    }

    private boolean check(String what, int answer) {
        System.out.println("controller: " + what + " -> " + answer);
        return answer != 0;
    }

    private void touch(int kind, float x, float y, float extra) throws InterruptedException {
        MapNaviCtrlJni.MapNaviCtrl_KeyTouchEvent(handle, kind, x, y, extra);
        runFor(16);
    }

    /** A finger down at (x, y), moved by (dx, dy) in the given number of moves, lifted. */
    private void drag(int x, int y, int dx, int dy, int moves, int msPerMove) throws InterruptedException {
        MapNaviCtrlJni.MapNaviCtrl_KeyTouchEvent(handle, DOWN, x, y, 0f);
        float px = x, py = y;
        for (int i = 1; i <= moves; i++) {
            px = x + dx * i / (float) moves;
            py = y + dy * i / (float) moves;
            MapNaviCtrlJni.MapNaviCtrl_KeyTouchEvent(handle, MOVE, px, py, 0f);
            runFor(msPerMove);
        }
        MapNaviCtrlJni.MapNaviCtrl_KeyTouchEvent(handle, UP, px, py, 0f);
        runFor(16);
    }

    /** Runs the main looper and answers redraws for about ms milliseconds. */
    private void runFor(int ms) throws InterruptedException {
        long until = System.nanoTime() + ms * 1_000_000L;
        do {
            MainLooper.waitAndPump(Math.max(1, Math.min(10, (until - System.nanoTime()) / 1_000_000L)));
            serveRedraws();
        } while (System.nanoTime() < until);
    }

    /**
     * Runs until what the step started is done, at most maxMs: first the view
     * (the controller's answers stop changing and no animation step is asked
     * for), then everything the view set going: every frame asked for drawn,
     * no request, library thread or event still in hand, no layer's start
     * timer still to fall due, and the base map's word that its last frame had
     * all its images (the map's load-finished flag). The first step also waits
     * for its first redraw: the service's data arrive only after the map's start.
     */
    private void settle(boolean needRedraw, int maxMs) throws InterruptedException {
        long start = System.nanoTime();
        long lastChange = start;
        String view = viewKey();
        long idleSince = 0;
        redrawSeen = false;
        while (ms(start) < maxMs) {
            MainLooper.waitAndPump(5);
            serveRedraws();
            String now = viewKey();
            if (!now.equals(view) || animateWanted) {
                view = now;
                lastChange = System.nanoTime();
            }
            if (ms(lastChange) < VIEW_STILL_MS) continue;
            if (needRedraw && !redrawSeen) continue;
            if (redrawWanted || animateWanted) continue;
            if (!HostActivity.idle(STEP_TIMERS_MS)) {
                idleSince = 0;
                continue;
            }
            if (MapBaseControllerJni.isMapLoadFinish(shell) != 0) break;
            // Images the base map lacks but does not fetch (beyond the screen's
            // edge) never come: nothing in hand for a moment is the end too.
            if (idleSince == 0) idleSince = System.nanoTime();
            if (ms(idleSince) >= IDLE_CONFIRM_MS) break;
        }
        // The adapters' record is for tests; the app keeps none of it.
        AdapterLog.take();
    }

    private static long ms(long since) {
        return (System.nanoTime() - since) / 1_000_000L;
    }

    // What the app can see of the view: centre, zoom ratio, direction.
    private String viewKey() {
        Position p = MapNaviCtrlJni.MapNaviCtrl_CenterPosition(handle);
        return (p != null ? p.lon + "," + p.lat : "-") + "," + MapNaviCtrlJni.MapNaviCtrl_GetMapZoomratio(handle) + ","
                + MapNaviCtrlJni.MapNaviCtrl_GetMapDirection(handle);
    }

    // Frames at most every FRAME_MS, as a display's refresh paces a renderer.
    private void serveRedraws() {
        if (!redrawWanted && !animateWanted) return;
        long now = System.nanoTime();
        if ((now - lastFrame) / 1_000_000L < FRAME_MS) return;
        lastFrame = now;
        redraw(redrawWanted);
    }

    // A redraw request brings the map up to date first; an animation step only draws.
    private void redraw(boolean update) {
        framesDrawn++;
        redrawWanted = false;
        animateWanted = false;
        if (update) MapNaviCtrlJni.MapNaviCtrl_Update(handle);
        MapNaviCtrlJni.MapNaviCtrl_MapRedraw(handle);
    }
}
