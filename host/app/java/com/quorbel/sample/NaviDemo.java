package com.quorbel.sample;

import com.quorbel.sdk.host.HostClock;
import com.quorbel.sdk.host.MainLooper;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The navigation demo after the map session: the stand-in route service
 * (routeservice, a child process beside the map service) routes over the
 * town's streets; natives of the app's host library call the library's
 * planner, track recorder and guidance handle as the controller's navi module
 * will. It plans a trip, prints it, asks for the general routes twice (the
 * second answer comes from the planner's cache), replays a generated GPS
 * track, and then replays one with a detour through the guidance handle over
 * the planned route, re-planning from where it leaves the route.
 */
final class NaviDemo {
    private static final Pattern LISTENING = Pattern.compile("listening on 127\\.0\\.0\\.1:(\\d+)");
    private static final Pattern TRIP = Pattern.compile("^trip (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)");
    // Request types: navigation with the browse routes; general routes of kinds 3 and 4, the cache first.
    private static final int RT_NAVIGATION = 0x80002;
    private static final int RT_GENERAL = 0x100 | 0x002 | 0x018;
    private static final int ROUTE_LEVEL = 9;
    private static final int FROM_CACHE = 110112;
    private static final int READY = 3;
    private static final long ANSWER_TIMEOUT_MS = 25000;
    // The replay runs on the host's virtual clock: a track of minutes in well under a second.
    private static final long REPLAY_LIMIT_MS = 3_600_000;

    private final Process service;
    private final int port;
    private final int[] trip;
    private final boolean picked;  // the service's own pick (gpstrack --auto picks the same)

    private NaviDemo(Process service, int port, int[] trip, boolean picked) {
        this.service = service;
        this.port = port;
        this.trip = trip;
        this.picked = picked;
    }

    static native int nativeOpen(String url);

    static native int nativeRequest(int rt, int level, int sx, int sy, int ex, int ey, int heading);

    static native int[] nativeEnded();

    static native String[] nativeRoute();

    static native int nativeReplayStart();

    static native String[] nativeReplayTake();

    static native boolean nativeReplayEnded();

    static native int nativeGuidanceStart(int sx, int sy, int ex, int ey);

    static native int[] nativeOffRouteFix();

    static native int nativeGuidanceReplanned();

    static native int[] nativeGuidanceSummary();

    static native void nativeClose();

    static native int nativeHostClock(boolean on);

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

    /** The demo on the app's main thread; true when every part went through. */
    boolean run(SampleApp.Config config, Path osm, Path fs1) throws IOException, InterruptedException {
        System.out.println("navi demo:");
        if (nativeOpen("http://127.0.0.1:" + port) != 1) {
            System.out.println("  the library made no planner");
            return false;
        }
        try {
            return plan() && generalRoutes() && replay(config, osm, fs1) && guidance(config, osm, fs1);
        } finally {
            nativeClose();
        }
    }

    private boolean plan() throws InterruptedException {
        System.out.printf("  trip %.5f, %.5f -> %.5f, %.5f%n", trip[0] / 3600000.0, trip[1] / 3600000.0,
                trip[2] / 3600000.0, trip[3] / 3600000.0);
        int[] end = request(RT_NAVIGATION, ROUTE_LEVEL, trip, -1);
        if (end == null || end[0] != READY) {
            System.out.println("  navigation route: " + describe(end));
            return false;
        }
        System.out.println("  navigation route (rt 0x80002, level 9):");
        for (String line : nativeRoute()) System.out.println("    " + line);
        return true;
    }

    // The way back: the navigation route's browse records already answer the trip there.
    private boolean generalRoutes() throws InterruptedException {
        int[] back = {trip[2], trip[3], trip[0], trip[1]};
        for (int i = 1; i <= 2; i++) {
            int[] end = request(RT_GENERAL, -1, back, -1);
            boolean cached = end != null && end[0] == READY && end[1] == FROM_CACHE;
            System.out.println("  general routes of the way back (rt 0x11a), request " + i + ": "
                    + (cached ? "from the cache (110112)" : describe(end)));
            if (end == null || end[0] != READY || (i == 2 && !cached)) return false;
        }
        return true;
    }

    // {kind, code} of the request's end; a cache answer is {3, 110112}; null on a time-out.
    private int[] request(int rt, int level, int[] ends, int heading) throws InterruptedException {
        int code = nativeRequest(rt, level, ends[0], ends[1], ends[2], ends[3], heading);
        if (code == FROM_CACHE) return new int[] {READY, FROM_CACHE};
        if (code != 0) return new int[] {-1, code};
        long until = System.nanoTime() + ANSWER_TIMEOUT_MS * 1_000_000L;
        int[] end;
        while ((end = nativeEnded()) == null && System.nanoTime() < until) {
            MainLooper.waitAndPump(5);
            // The library's network timers run on the clock too: during a replay its virtual time goes on.
            if (HostClock.isVirtual()) HostClock.advance(5);
        }
        return end;
    }

    private static String describe(int[] end) {
        if (end == null) return "no answer in " + ANSWER_TIMEOUT_MS / 1000 + " s";
        if (end[0] == -1) return "refused (" + end[1] + ")";
        return (end[0] == READY ? "answered by the service" : "failed") + " (" + end[1] + ")";
    }

    private boolean replay(SampleApp.Config config, Path osm, Path fs1) throws IOException, InterruptedException {
        if (!track(config, osm, fs1, List.of())) return false;
        System.out.println("  replay of fs1:/gpsrecord.re through the recorder, on the host's virtual clock:");
        int[] played = play(false);
        if (played == null) return false;
        System.out.println("  replayed " + played[0] + " fixes"
                + (played[1] == 1 ? "; the track ended" : "; the replay did not end"));
        return played[1] == 1 && played[0] > 0;
    }

    /**
     * The guidance replay: a track that leaves the route at its second junction
     * along a side street and drives on to the end, through the guidance handle
     * over the planned route; the changes it reports, the re-plan from the
     * off-route fix and the finish.
     */
    private boolean guidance(SampleApp.Config config, Path osm, Path fs1) throws IOException, InterruptedException {
        // A town whose route has no second junction has no detour to drive:
        // the replay is left out, as the route step is for a town without roads.
        if (!track(config, osm, fs1, List.of("--detour", "1"))) {
            System.out.println("  guidance replay left out: no detour along this route");
            return true;
        }
        if (nativeGuidanceStart(trip[0], trip[1], trip[2], trip[3]) != 1) {
            System.out.println("  the library made no guidance handle over the route");
            return false;
        }
        System.out.println("  guidance replay of the detour track over the planned route, changes only:");
        int[] played = play(true);
        if (played == null) return false;
        int[] s = nativeGuidanceSummary();
        System.out.println("  guidance: " + s[0] + " routes, " + s[1] + " off route, " + s[2] + " voices, "
                + (s[3] > 0 ? "finished, sum distance " + s[4] + " m" : "no finish")
                + (played[1] == 1 ? "; the track ended" : "; the replay did not end"));
        // A detour that stays on a road of the route is never off route; the
        // replay only has to reach the end.
        return played[1] == 1 && s[3] > 0;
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

    /**
     * Replays fs1:/gpsrecord.re through the recorder on the host's virtual clock,
     * printing what the natives report; with the guidance, a fix that leaves the
     * route stops the clock until the route planned from it is set. {lines
     * printed, 1 when the track ended}, null when the replay did not start.
     */
    private int[] play(boolean guided) throws InterruptedException {
        HostClock.setVirtual(true);
        int lines = 0;
        boolean ended = false;
        try {
            if (nativeHostClock(true) != 1) {
                System.out.println("  the library's clock cannot follow the host's");
                return null;
            }
            if (nativeReplayStart() != 1) {
                System.out.println("  the recorder did not start the replay");
                return null;
            }
            long played = 0;
            while (true) {
                for (String line : nativeReplayTake()) {
                    System.out.println("    " + line);
                    lines++;
                }
                int[] off = guided ? nativeOffRouteFix() : null;
                if (off != null && !replan(off)) break;
                ended = nativeReplayEnded();
                long due = HostClock.nextDue();
                if (ended || due < 0 || played > REPLAY_LIMIT_MS) break;
                HostClock.advance(Math.max(1, due));
                played += Math.max(1, due);
            }
        } finally {
            nativeHostClock(false);
            HostClock.setVirtual(false);
        }
        return new int[] {lines, ended ? 1 : 0};
    }

    // The route from the off-route fix {lon, lat, heading} to the trip's end, set on the guidance.
    private boolean replan(int[] off) throws InterruptedException {
        int[] end = request(RT_NAVIGATION, ROUTE_LEVEL, new int[] {off[0], off[1], trip[2], trip[3]}, off[2]);
        int length = end != null && end[0] == READY ? nativeGuidanceReplanned() : -1;
        System.out.println("    re-planned from the off-route fix (heading " + off[2] + "): "
                + (length >= 0 ? length + " m to the end" : describe(end)));
        return length >= 0;
    }
}
