package com.quorbel.sample;

import com.quorbel.sdk.host.HostClock;
import com.quorbel.sdk.mapnavictrl.MapNaviCtrlJni;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The navigation demo at the end of the map session: the navigation engine on
 * the controller's map, driven through its facade as the controller's navi
 * module will drive it, with the stand-in route service (routeservice, a
 * child process beside the map service) routing over the town's streets. It
 * shows the general routes of a trip, navigates it from a generated GPS
 * track replayed by the engine (with a detour the engine re-plans from), the
 * map and the position icon following the vehicle, and last shows the bus
 * plans of the trip. The replay runs at PACE times real time on the host's
 * clock, which the library takes as its own.
 */
final class NaviDemo {
    private static final Pattern LISTENING = Pattern.compile("listening on 127\\.0\\.0\\.1:(\\d+)");
    private static final Pattern TRIP = Pattern.compile("^trip (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)");
    private static final long ANSWER_TIMEOUT_MS = 25000;
    private static final int PACE = 8;
    private static final int STREET_SCALE = 15;
    // Track time between navigation frames, besides those at turns, off the route and after the re-plan.
    private static final long FRAME_EVERY_MS = 10000;
    // Real time the navigation may take at most.
    private static final long NAVIGATION_LIMIT_MS = 90000;
    private static final int FRAME_SETTLE_MS = 900;

    private final Process service;
    private final int port;
    private final int[] trip;
    private final boolean picked;  // the service's own pick (gpstrack --auto picks the same)
    private boolean ok = true;
    private boolean open;

    private NaviDemo(Process service, int port, int[] trip, boolean picked) {
        this.service = service;
        this.port = port;
        this.trip = trip;
        this.picked = picked;
    }

    static native int nativeOpen(int controller, String url);

    static native int nativePlan(int sx, int sy, int ex, int ey);

    static native int nativeNavigate(boolean simulate);

    static native int nativeBus(int sx, int sy, int ex, int ey);

    static native String[] nativeTake();

    static native int[] nativeDrawPoint();

    static native boolean nativeFinished();

    static native int nativeHostClock();

    static native void nativeClose();

    /**
     * Starts routeservice over the town with the app's map package, null (why
     * printed) when it does not start: a town without drivable roads has no
     * navigation demo. The trip is the service's pick (--auto: one to two
     * kilometres near the middle); a town too small for one drives the sample
     * route's ends instead (sampleRoute: mapgen's file, null when none).
     */
    static NaviDemo start(SampleApp.Config config, Path osm, Path sampleRoute) throws IOException {
        NaviDemo demo = start(config, osm, (int[]) null);
        int[] ends = demo == null ? sampleRouteEnds(sampleRoute) : null;
        if (ends != null) {
            System.out.println("route service: the trip follows the sample route");
            demo = start(config, osm, ends);
        }
        if (demo == null) System.out.println("no navigation demo");
        return demo;
    }

    // The "ends SX SY EX EY" line of mapgen's sample route.
    private static int[] sampleRouteEnds(Path file) throws IOException {
        if (file == null || !Files.isRegularFile(file)) return null;
        for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
            Matcher m = Pattern.compile("^ends (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)$").matcher(line);
            if (m.find())
                return new int[] {Integer.parseInt(m.group(1)), Integer.parseInt(m.group(2)),
                        Integer.parseInt(m.group(3)), Integer.parseInt(m.group(4))};
        }
        return null;
    }

    private static NaviDemo start(SampleApp.Config config, Path osm, int[] given) throws IOException {
        Path vmap = config.appDir.resolve("res/map/vmap.rs");
        List<String> command = new java.util.ArrayList<>(List.of(config.routeservice, "--osm", osm.toString(),
                "--config", vmap.toString(), "--port", "0"));
        if (given == null) command.add("--auto");
        Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
        BufferedReader out = new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8));
        int[] trip = given;
        int port = -1;
        StringBuilder said = new StringBuilder();
        for (String line; port < 0 && (line = out.readLine()) != null;) {
            Matcher t = TRIP.matcher(line);
            Matcher l = LISTENING.matcher(line);
            if (t.find()) {
                trip = new int[] {Integer.parseInt(t.group(1)), Integer.parseInt(t.group(2)),
                        Integer.parseInt(t.group(3)), Integer.parseInt(t.group(4))};
            } else if (l.find()) {
                port = Integer.parseInt(l.group(1));
                System.out.println("route service: " + line.trim());
            } else {
                said.append(line.trim()).append(' ');
            }
        }
        if (port < 0 || trip == null) {
            System.out.println("route service" + (given == null ? " (its own trip)" : "") + ": not started ("
                    + said.toString().trim() + ")");
            p.destroy();
            return null;
        }
        Thread drain = new Thread(() -> {
            try {
                for (String line; (line = out.readLine()) != null;) System.out.println("  route service: " + line);
            } catch (IOException ignored) {
                // The service ended.
            }
        }, "routeservice-output");
        drain.setDaemon(true);
        drain.start();
        return new NaviDemo(p, port, trip, given == null);
    }

    void stop() {
        if (!service.isAlive()) return;
        service.destroy();
        try {
            if (!service.waitFor(3, TimeUnit.SECONDS)) service.destroyForcibly();
        } catch (InterruptedException e) {
            service.destroyForcibly();
            Thread.currentThread().interrupt();
        }
    }

    /**
     * Before the map session: writes the track and adds the demo's steps to
     * the end of the session; false (why printed) when there is no track.
     */
    boolean install(SampleApp.Config config, Path osm, Path fs1) throws IOException, InterruptedException {
        System.out.println("navi demo:");
        // A route without a second junction has no detour to drive: the plain track then.
        if (!track(config, osm, fs1, List.of("--detour", "1")) && !track(config, osm, fs1, List.of())) {
            ok = false;
            return false;
        }
        MapSession.AFTER_SESSION.add(new MapSession.Extra("general-routes",
                "the general routes of the trip with their distances and times", this::generalRoutes));
        MapSession.AFTER_SESSION.add(new MapSession.Extra("arrival",
                "navigation from the replayed track: the vehicle at the destination", this::navigate));
        MapSession.AFTER_SESSION.add(new MapSession.Extra("bus", "the bus plans of the trip", this::bus));
        MapSession.BEFORE_DESTROY.add(h -> close());
        return true;
    }

    /** After the session: whether every part went through. */
    boolean ok() {
        return ok;
    }

    private void close() {
        if (!open) return;
        nativeClose();
        open = false;
        HostClock.setPace(1);
        System.out.println("navi demo: engine stopped and freed");
    }

    private void generalRoutes(int controller) {
        try {
            if (nativeOpen(controller, "http://127.0.0.1:" + port) != 1) {
                System.out.println("navi demo: the library made no engine on the map");
                ok = false;
                return;
            }
            open = true;
            System.out.printf(Locale.ROOT, "  trip %.5f, %.5f -> %.5f, %.5f%n", trip[0] / 3600000.0,
                    trip[1] / 3600000.0, trip[2] / 3600000.0, trip[3] / 3600000.0);
            if (nativePlan(trip[0], trip[1], trip[2], trip[3]) != 1 || !awaitCode(3)) {
                System.out.println("  general routes: none");
                ok = false;
                return;
            }
            // The whole trip in view.
            int scale = fitScale(trip);
            MapNaviCtrlJni.MapNaviCtrl_DrawMap(controller, (trip[0] + trip[2]) / 2, (trip[1] + trip[3]) / 2, scale);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    // The largest scale id (about 1.3 m a pixel at 14 on this screen, halving per step) that shows both ends.
    private static int fitScale(int[] t) {
        double lat = Math.toRadians((t[1] + t[3]) / 2 / 3600000.0);
        double dx = Math.abs(t[2] - t[0]) / 3600000.0 * 111320 * Math.cos(lat);
        double dy = Math.abs(t[3] - t[1]) / 3600000.0 * 110540;
        double metresPerPixel = Math.max(dx / (SampleApp.WIDTH * 0.7), dy / (SampleApp.HEIGHT * 0.7));
        int scale = 14;
        for (double m = 1.3; m < metresPerPixel && scale > 8; m *= 2) scale--;
        return scale;
    }

    // Runs the looper until a report of the code (or an error) came; false on an error or time-out.
    private boolean awaitCode(int code) throws InterruptedException {
        long until = System.nanoTime() + ANSWER_TIMEOUT_MS * 1_000_000L;
        while (System.nanoTime() < until) {
            MapSession.pump(20);
            for (String line : nativeTake()) {
                System.out.println("  " + line);
                if (line.startsWith("code " + code + ":")) return true;
                if (line.startsWith("code 2:")) return false;
            }
        }
        System.out.println("  no answer in " + ANSWER_TIMEOUT_MS / 1000 + " s");
        return false;
    }

    private void navigate(int controller) {
        if (!open) return;
        try {
            if (nativeHostClock() != 1) {
                System.out.println("  the library's clock cannot follow the host's");
                ok = false;
                return;
            }
            System.out.println("  navigation (replay of fs1:/gpsrecord.re at " + PACE + " times its pace):");
            HostClock.setPace(PACE);
            if (nativeNavigate(false) != 1) {
                System.out.println("  navigation did not start");
                ok = false;
                return;
            }
            long start = System.nanoTime();
            long trackStart = HostClock.now(), lastFrame = trackStart;
            boolean moved = false;
            while (!nativeFinished() && (System.nanoTime() - start) / 1_000_000L < NAVIGATION_LIMIT_MS) {
                MapSession.pump(20);
                List<String> frames = new java.util.ArrayList<>();
                for (String line : nativeTake()) {
                    long at = (HostClock.now() - trackStart) / 1000;
                    System.out.println("    " + at + " s " + line);
                    if (line.startsWith("code 2:")) ok = false;
                    if (line.startsWith("code 5:") && line.contains("status 2")) frames.add("off-route");
                    else if (line.startsWith("code 9:") && line.contains("re-planned")) frames.add("re-planned");
                    else if (line.startsWith("code 5:") && line.contains("voice ") && !line.contains("status 4"))
                        frames.add("turn");
                }
                int[] p = nativeDrawPoint();
                if (p != null) {
                    MapNaviCtrlJni.MapNaviCtrl_DrawMap(controller, p[0], p[1], STREET_SCALE);
                    moved = true;
                }
                if (frames.isEmpty() && moved && HostClock.now() - lastFrame >= FRAME_EVERY_MS) frames.add("navigation");
                for (String frame : new java.util.LinkedHashSet<>(frames)) {
                    if (nativeFinished()) break;
                    lastFrame = HostClock.now();
                    HostClock.setPace(1);
                    MapSession.extraFrame("navi-" + frame, "navigation, " + frame + " at "
                            + (lastFrame - trackStart) / 1000 + " s of the track", FRAME_SETTLE_MS);
                    HostClock.setPace(PACE);
                }
            }
            HostClock.setPace(1);
            for (String line : nativeTake()) System.out.println("    " + line);
            if (!nativeFinished()) {
                System.out.println("  navigation: no arrival in " + NAVIGATION_LIMIT_MS / 1000 + " s");
                ok = false;
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private void bus(int controller) {
        if (!open) return;
        try {
            System.out.println("  bus plans of the trip:");
            if (nativeBus(trip[0], trip[1], trip[2], trip[3]) != 1 || !awaitCode(10)) {
                System.out.println("  bus plans: none");
                ok = false;
                return;
            }
            MapNaviCtrlJni.MapNaviCtrl_DrawMap(controller, (trip[0] + trip[2]) / 2, (trip[1] + trip[3]) / 2,
                    fitScale(trip));
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    // Writes fs1:/gpsrecord.re with gpstrack over the trip (extra: more options).
    private boolean track(SampleApp.Config config, Path osm, Path fs1, List<String> extra)
            throws IOException, InterruptedException {
        Path track = fs1.resolve("gpsrecord.re");
        Files.deleteIfExists(track);
        List<String> command = new java.util.ArrayList<>(List.of(config.gpstrack, "--osm", osm.toString(), "--out",
                track.toString()));
        if (picked) {
            command.add("--auto");
        } else {
            command.addAll(List.of("--from", trip[0] + "," + trip[1], "--to", trip[2] + "," + trip[3]));
        }
        command.addAll(extra);
        StringBuilder said = new StringBuilder();
        if (RouteOverlay.runTool(command, said) != 0 || !Files.isRegularFile(track)) {
            System.out.println("  track: not generated (" + said + ")");
            return false;
        }
        System.out.println("  " + said);
        return true;
    }

}
