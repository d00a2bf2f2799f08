package com.quorbel.sample;

import com.quorbel.sdk.host.HostClock;
import com.quorbel.sdk.mapnavictrl.*;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Locale;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The navigation demo at the end of the map session, through the controller
 * as an app drives it (MapNaviCtrlJni; the navi module runs the engine): the
 * stand-in route service (routeservice) routes over the town and the stand-in
 * junction-picture service (realsceneservice) serves the pictures of its
 * junctions. It plans the trip in the general route view, navigates it in the
 * navigation view from a generated GPS track the engine replays (the app
 * stands in for the location module and hands the controller the track's
 * first fix), prints every cue as it reaches the app's navi adapter, saves
 * the junction pictures, then drives a short simulated run and shows the bus
 * plans of the trip. The replay runs at PACE times real time on the host's
 * clock, which the library takes as its own.
 */
final class NaviDemo {
    private static final Pattern LISTENING = Pattern.compile("listening on 127\\.0\\.0\\.1:(\\d+)");
    private static final Pattern TRIP = Pattern.compile("^trip (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)");
    private static final long ANSWER_TIMEOUT_MS = 25000;
    private static final int PACE = 8;
    // Track time between navigation frames, besides those at turns, off the route and after the re-plan.
    private static final long FRAME_EVERY_MS = 10000;
    // Real time the navigation may take at most.
    private static final long NAVIGATION_LIMIT_MS = 90000;
    // At most this long for a navigation frame with all its images.
    private static final int FRAME_WAIT_MS = 2000;

    private static final int JUNCTION_PICTURES_MAX = 3;
    private static final long SIMULATION_MS = 8000;

    private final Process service;
    private final int port;
    private Process pictures;
    private Path frames;
    // The navi adapter's reports, as the app's listener hears them.
    private final java.util.concurrent.ConcurrentLinkedQueue<Object[]> reports =
            new java.util.concurrent.ConcurrentLinkedQueue<>();
    private final AdapterLog.Listener listener = (method, args) -> {
        if (method.equals("AppNaviResponeNotifyCallBack")) reports.add(args);
    };
    private int lastStatus = -1;
    private String lastRoad = "";
    private boolean finished;
    private int junctionPictures;
    private String lastJunction = "";
    // A junction whose picture the navi module was still fetching: asked for again (command 34).
    private NaviCueGuidePoint pendingJunction;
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

    static native int nativeSetServices(String routeUrl);

    static native int nativeLocationReport(int controller, int lon, int lat);

    static native int nativeBusPlan(int controller, int sx, int sy, int ex, int ey);

    static native String nativeBusKept();

    static native int nativeHostClock();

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
        ChildProcesses.stop(pictures);
        ChildProcesses.stop(service);
    }

    /**
     * Before the map session: writes the track, starts the junction-picture
     * service and adds the demo's steps to the end of the session; false (why
     * printed) when there is no track.
     */
    boolean install(SampleApp.Config config, Path osm, Path fs0, Path fs1, Path frames)
            throws IOException, InterruptedException {
        System.out.println("navi demo:");
        this.frames = frames;
        // A route without a second junction has no detour to drive: the plain track then.
        if (!track(config, osm, fs1, List.of("--detour", "1")) && !track(config, osm, fs1, List.of())) {
            ok = false;
            return false;
        }
        pictures = startPictures(config, osm, fs0);
        MapSession.AFTER_SESSION.add(new MapSession.Extra("general-routes",
                "the general routes of the trip with their distances and times", this::generalRoutes));
        MapSession.AFTER_SESSION.add(new MapSession.Extra("arrival",
                "navigation from the replayed track: the vehicle at the destination", this::navigate));
        MapSession.AFTER_SESSION.add(new MapSession.Extra("simulation",
                "a short simulated run along the planned route", this::simulate));
        MapSession.AFTER_SESSION.add(new MapSession.Extra("bus", "the bus plans of the trip", this::bus));
        MapSession.BEFORE_DESTROY.add(h -> close(h));
        return true;
    }

    // realsceneservice over the town; its address goes into items 100 and 200 of res/api/module.rs.
    private Process startPictures(SampleApp.Config config, Path osm, Path fs0) throws IOException, InterruptedException {
        Process p = new ProcessBuilder(config.realsceneservice, "--osm", osm.toString(), "--port", "0")
                .redirectErrorStream(true).start();
        BufferedReader out = new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8));
        int at = -1;
        for (String line; at < 0 && (line = out.readLine()) != null;) {
            Matcher l = LISTENING.matcher(line);
            if (l.find()) at = Integer.parseInt(l.group(1));
        }
        if (at < 0) {
            System.out.println("  junction-picture service: not started");
            p.destroy();
            return null;
        }
        System.out.println("  junction-picture service on port " + at);
        Thread drain = new Thread(() -> {
            try {
                for (String line; (line = out.readLine()) != null;)
                    System.out.println("  junction-picture service: " + line);
            } catch (IOException ignored) {
                // The service ended.
            }
        }, "realsceneservice-output");
        drain.setDaemon(true);
        drain.start();
        FavouritesDemo.MODULE_ITEMS.removeIf(line -> line.startsWith("100 ") || line.startsWith("200 "));
        FavouritesDemo.MODULE_ITEMS.add("100 stored text http://127.0.0.1:" + at + "/realscene");
        FavouritesDemo.MODULE_ITEMS.add("200 stored text application/octet-stream");
        if (!FavouritesDemo.writeModulePackage(config, fs0, null)) System.out.println("  module package not written");
        return p;
    }

    /** After the session: whether every part went through. */
    boolean ok() {
        return ok;
    }

    private void close(int controller) {
        if (!open) return;
        MapNaviCtrlJni.MapNaviCtrl_StopNavi(controller);
        MapNaviCtrlJni.MapNaviCtrl_NaviDestroy(controller);
        AdapterLog.removeListener(listener);
        open = false;
        HostClock.setPace(1);
        System.out.println("navi demo: navigation stopped and the engine destroyed");
    }

    private void generalRoutes(int controller) {
        try {
            if (nativeSetServices("http://127.0.0.1:" + port) != 1) {
                System.out.println("navi demo: the route services could not be set");
                ok = false;
                return;
            }
            AdapterLog.addListener(listener);
            open = true;
            System.out.println("  navi notifications registered: " + MapNaviCtrlJni.MapNaviCtrl_NaviNotify(controller)
                    + ", engine created: " + MapNaviCtrlJni.MapNaviCtrl_NaviCreate(controller));
            System.out.printf(Locale.ROOT, "  trip %.5f, %.5f -> %.5f, %.5f%n", trip[0] / 3600000.0,
                    trip[1] / 3600000.0, trip[2] / 3600000.0, trip[3] / 3600000.0);
            NaviEnvironment environment = new NaviEnvironment();
            environment.uUserGender = 1;
            environment.VoiceType = 1;
            PosEnvironment positions = new PosEnvironment();
            positions.stStart = position(trip[0], trip[1]);
            positions.stEnd = position(trip[2], trip[3]);
            if (!MapNaviCtrlJni.MapNaviCtrl_ShowGeneralRouteView(controller, environment, positions, -1)
                    || !awaitCode(3, ANSWER_TIMEOUT_MS)) {
                System.out.println("  general routes: none");
                ok = false;
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private static Position position(int lon, int lat) {
        Position p = new Position();
        p.lon = lon;
        p.lat = lat;
        return p;
    }

    // Runs the looper until a report of the code (or an error) came, at most ms; false on an error or time-out.
    private boolean awaitCode(int code, long ms) throws InterruptedException {
        long until = System.nanoTime() + ms * 1_000_000L;
        while (System.nanoTime() < until) {
            MapSession.pump(20);
            for (Object[] r; (r = reports.poll()) != null;) {
                int got = print(r, -1);
                if (got == code) return true;
                if (got == 2) return false;
            }
        }
        System.out.println("  no report " + code + " in " + ms / 1000 + " s");
        return false;
    }

    /**
     * One line for a report the app's navi adapter heard (at: the track time,
     * or -1): the code, and what a code carries that changed; its code.
     */
    private int print(Object[] r, long at) {
        int code = (Integer) r[0];
        NaviMatchInfo m = (NaviMatchInfo) r[1];
        int value = (Integer) r[2];
        String head = (at >= 0 ? "    " + at + " s " : "  ") + "code " + code + ": ";
        switch (code) {
            case 0 -> System.out.println(head + "route request sent");
            case 1 -> System.out.println(head + "answer arrived");
            case 2 -> System.out.println(head + "error " + value);
            case 3 -> {
                StringBuilder b = new StringBuilder("general routes:");
                if (m != null && m.pRouteData != null && m.pRouteData.pInfoArray != null)
                    for (NaviRouteInfo i : m.pRouteData.pInfoArray)
                        if (i != null)
                            b.append(String.format(Locale.ROOT, " route %d %d m %s;", i.iRouteType + 1, i.dwDistance,
                                    minutes(i.dwTotalDuration)));
                System.out.println(head + b);
            }
            case 4, 5 -> state(head, code, m);
            case 7 -> {
                finished = true;
                NaviShareInfo s = m != null ? m.stNaviShareInfo : null;
                System.out.println(head + (s == null ? "arrived" : "arrived after " + minutes(s.dwTime) + ", "
                        + s.dwDistance + " m, " + s.uOffRoute + " times off the route"));
            }
            case 6 -> System.out.println(head + "first navigation state");
            case 8 -> System.out.println(head + "detour offered");
            case 11 -> System.out.println(head + "tip points of the route");
            case 10 -> System.out.println(head + "bus plans ready");
            case 9 -> {
                NaviStartEndInfo s = m != null ? m.pNaviStartEndInfo : null;
                if (s != null)
                    System.out.println(head + "route start and end (type " + s.uType
                            + (s.uType == 3 ? ", re-planned off the route" : "") + "), " + minutes(s.dwTime)
                            + " to drive");
            }
            default -> {
                // Codes the app shows nothing of.
            }
        }
        return code;
    }

    // A cue line (voice prompt, distance left, road names) or a change of state or road.
    private void state(String head, int code, NaviMatchInfo m) {
        if (m == null || m.stBasicData == null) return;
        NaviBasicData b = m.stBasicData;
        String voice = null;
        if (code == 5 && m.stCueData != null && m.stCueData.pVoiceCuePoint != null
                && m.stCueData.pVoiceCuePoint.pNaviWavData != null) {
            voice = new String(m.stCueData.pVoiceCuePoint.pNaviWavData, StandardCharsets.UTF_8).replace("\0", "");
        }
        String road = b.pRouteName == null ? "" : b.pRouteName;
        boolean changed = b.iNaviStatus != lastStatus || !road.equals(lastRoad);
        if ((voice == null || voice.isEmpty()) && !changed) return;
        lastStatus = b.iNaviStatus;
        lastRoad = road;
        StringBuilder line = new StringBuilder(head).append("status ").append(b.iNaviStatus);
        if (voice != null && !voice.isEmpty()) line.append(", voice \"").append(voice).append('"');
        line.append(", ").append(b.dwSurplusDistance).append(" m left (").append(minutes(b.dwSurplusTime))
                .append("), road ").append(road.isEmpty() ? "(unnamed)" : road);
        if (b.pNextRouteName != null && !b.pNextRouteName.isEmpty()) line.append(" then ").append(b.pNextRouteName);
        System.out.println(line);
    }

    private static String minutes(int seconds) {
        return seconds / 60 + " min " + seconds % 60 + " s";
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
            System.out.println("  trajectory replay on: " + MapNaviCtrlJni.MapNaviCtrl_NaviUseTrajectory(controller, true));
            HostClock.setPace(PACE);
            NaviAdditionalEnvironment real = new NaviAdditionalEnvironment();
            if (!MapNaviCtrlJni.MapNaviCtrl_ShowNaviView(controller, real)) {
                System.out.println("  the navigation view did not start");
                ok = false;
                return;
            }
            // The location module's one report: the track's first fix, which starts the replay.
            nativeLocationReport(controller, trip[0], trip[1]);
            drive(controller, NAVIGATION_LIMIT_MS, true);
            HostClock.setPace(1);
            if (!finished) {
                System.out.println("  navigation: no arrival in " + NAVIGATION_LIMIT_MS / 1000 + " s");
                ok = false;
            }
            MapNaviCtrlJni.MapNaviCtrl_NaviUseTrajectory(controller, false);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    // Pumps until the arrival or ms of real time: reports printed, frames at their moments.
    private void drive(int controller, long ms, boolean frameThem) throws InterruptedException {
        finished = false;
        lastStatus = -1;
        lastRoad = "";
        long start = System.nanoTime();
        long trackStart = HostClock.now(), lastFrame = trackStart;
        while (!finished && (System.nanoTime() - start) / 1_000_000L < ms) {
            MapSession.pump(20);
            List<String> wanted = new java.util.ArrayList<>();
            for (Object[] r; (r = reports.poll()) != null;) {
                long at = (HostClock.now() - trackStart) / 1000;
                int code = print(r, at);
                NaviMatchInfo m = (NaviMatchInfo) r[1];
                if (code == 2) ok = false;
                if (code == 5 && m != null && m.stBasicData != null && m.stBasicData.iNaviStatus == 2)
                    wanted.add("off-route");
                else if (code == 9 && m != null && m.pNaviStartEndInfo != null && m.pNaviStartEndInfo.uType == 3)
                    wanted.add("re-planned");
                else if (code == 5 && m != null && m.stCueData != null && m.stCueData.pVoiceCuePoint != null)
                    wanted.add("turn");
                if (code == 5 && m != null && m.stCueData != null && m.stCueData.pNaviCueGuidePoint != null)
                    junctionPicture(controller, m.stCueData.pNaviCueGuidePoint);
            }
            if (pendingJunction != null) junctionPicture(controller, pendingJunction);
            if (!frameThem) continue;
            if (wanted.isEmpty() && HostClock.now() - lastFrame >= FRAME_EVERY_MS) wanted.add("navigation");
            for (String frame : new java.util.LinkedHashSet<>(wanted)) {
                if (finished) break;
                lastFrame = HostClock.now();
                HostClock.setPace(1);
                MapSession.movingFrame("navi-" + frame, "navigation, " + frame + " at "
                        + (lastFrame - trackStart) / 1000 + " s of the track", FRAME_WAIT_MS);
                HostClock.setPace(PACE);
            }
        }
    }

    // The junction's picture as the navi module read it (package, online files or request), saved as PNG.
    private void junctionPicture(int controller, NaviCueGuidePoint g) {
        String key = g.dwCityID + "-" + g.dwBackID + "-" + g.dwArrowID;
        if (key.equals(lastJunction) || junctionPictures >= JUNCTION_PICTURES_MAX) return;
        NaviRealScene scene = MapNaviCtrlJni.MapNaviCtrl_GetNaviRealSceneData(controller);
        if (scene == null || scene.m_pBackgroundImg == null) {
            if (pendingJunction == null)
                System.out.println("    junction " + key + " ahead (" + g.dwDistance + " m): its picture is asked for");
            pendingJunction = g;
            return;
        }
        pendingJunction = null;
        lastJunction = key;
        try {
            Files.createDirectories(frames);
            Path file = frames.resolve("junction-" + key + ".png");
            Files.write(file, scene.m_pBackgroundImg);
            if (scene.m_pArrowImg != null) Files.write(frames.resolve("junction-" + key + "-arrow.png"), scene.m_pArrowImg);
            junctionPictures++;
            System.out.println("    junction picture " + file.getFileName() + ": " + scene.m_BgImgSize + " bytes, arrow "
                    + scene.m_ArrowImgSize + " bytes, " + scene.m_PointCount + " arrow points");
        } catch (IOException e) {
            System.out.println("    junction picture not saved: " + e.getMessage());
        }
    }

    private void simulate(int controller) {
        if (!open) return;
        try {
            MapNaviCtrlJni.MapNaviCtrl_StopNavi(controller);
            MapNaviCtrlJni.MapNaviCtrl_SetSimulateSpeed(controller, 30);
            System.out.println("  simulated run at 30 m a step for " + SIMULATION_MS / 1000 + " s of the host's time:");
            NaviAdditionalEnvironment simulated = new NaviAdditionalEnvironment();
            simulated.bSimulation = true;
            if (!MapNaviCtrlJni.MapNaviCtrl_ShowNaviView(controller, simulated)) {
                System.out.println("  the simulated run did not start");
                ok = false;
                return;
            }
            HostClock.setPace(PACE);
            drive(controller, SIMULATION_MS / PACE, false);
            HostClock.setPace(1);
            MapNaviCtrlJni.MapNaviCtrl_StopNavi(controller);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    // The navi module hands the bus plans to the bus script (not to the app's adapter): they are read there.
    private void bus(int controller) {
        if (!open) return;
        try {
            System.out.println("  bus plans of the trip:");
            if (nativeBusPlan(controller, trip[0], trip[1], trip[2], trip[3]) != 1) {
                System.out.println("  bus plans: not asked for");
                ok = false;
                return;
            }
            long until = System.nanoTime() + ANSWER_TIMEOUT_MS * 1_000_000L;
            String kept = null;
            while (kept == null && System.nanoTime() < until) {
                MapSession.pump(20);
                for (Object[] r; (r = reports.poll()) != null;) print(r, -1);
                kept = nativeBusKept();
            }
            if (kept == null) {
                System.out.println("  bus plans: none in " + ANSWER_TIMEOUT_MS / 1000 + " s");
                ok = false;
                return;
            }
            System.out.println("  bus plans the bus script received: "
                    + (kept.length() > 160 ? kept.substring(0, 160) + "..." : kept));
            MapNaviCtrlJni.MapNaviCtrl_DrawMap(controller, (trip[0] + trip[2]) / 2, (trip[1] + trip[3]) / 2,
                    fitScale(trip));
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
