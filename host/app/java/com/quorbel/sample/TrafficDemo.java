package com.quorbel.sample;

import com.quorbel.sdk.host.HostClock;
import com.quorbel.sdk.host.MainLooper;
import com.quorbel.sdk.mapnavictrl.MapNaviCtrlJni;
import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Properties;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Real-time traffic in the sample: the stand-in traffic service (a child
 * process over the map service's town data, polls answered every few seconds,
 * every poll finding newer traffic) and two steps after the scripted ones: the
 * traffic switched on ("traffic"), and the view after the first poll found
 * newer data and the traffic was fetched again ("traffic-refresh"). For a town
 * given with --osm the app installs a traffic package whose area covers the
 * data's extent as mapgen reported it.
 */
final class TrafficDemo {
    private static final Pattern LISTENING = Pattern.compile("listening on 127\\.0\\.0\\.1:(\\d+)");
    private static final String NUMBER = "(-?[0-9][0-9.eE+-]*)";
    private static final Pattern EXTENT = Pattern.compile("\"extent\"\\s*:\\s*\\[\\s*" + NUMBER + "\\s*,\\s*" + NUMBER
            + "\\s*,\\s*" + NUMBER + "\\s*,\\s*" + NUMBER + "\\s*\\]");
    // The service's poll interval: seconds, so the refresh after the first poll comes soon.
    private static final int POLL_SECONDS = 3;
    // The first poll follows a mesh answer after 30 s; then the fetch it forces.
    private static final long REFRESH_WAIT_MS = 45000;
    private static final int REFRESH_PACE = 20;
    // Traffic display of MapNaviCtrl_ShowComponents.
    private static final int SHOW_TRAFFIC = 1;

    private static Process process;
    private static volatile int polls;
    private static volatile int meshesAfterPoll;

    private TrafficDemo() {}

    /**
     * Starts the traffic service over the town the map service serves and adds
     * the traffic steps to the session; nothing (and why printed) when the
     * service cannot start. osmGiven: the town came from --osm.
     */
    static void install(SampleApp.Config config, Path out, Path fs0, boolean osmGiven) {
        try {
            String exe = tool("trafficservice");
            if (exe == null) {
                System.out.println("traffic: no trafficservice in the build: no traffic steps");
                return;
            }
            if (osmGiven && !installPackage(config, out.resolve("map-data.json"), fs0, out.resolve("trmap.rsm"))) return;
            List<String> serve = List.of(exe, "--port", "0", "--data", out.resolve("map-service").toString(), "--config",
                    config.appDir.resolve("res/map/vmap.rs").toString(), "--poll-interval", Integer.toString(POLL_SECONDS));
            Process p = new ProcessBuilder(serve).redirectError(ProcessBuilder.Redirect.INHERIT).start();
            BufferedReader lines = new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8));
            String first = lines.readLine();
            Matcher m = first == null ? null : LISTENING.matcher(first);
            if (m == null || !m.find()) {
                System.out.println("traffic: the service did not start" + (first != null ? ": " + first : ""));
                p.destroy();
                return;
            }
            process = p;
            Runtime.getRuntime().addShutdownHook(new Thread(TrafficDemo::stop));
            relay(lines);
            String url = "http://127.0.0.1:" + m.group(1) + "/lbs_rts";
            System.out.println("traffic service: " + first.trim() + "; "
                    + (nativeSetTrafficUrl(url) == 1 ? "traffic URL " + url : "the library refused " + url));
            MapSession.EXTRA_STEPS.add(new MapSession.Extra("traffic", "traffic switched on over the greyed town",
                    TrafficDemo::switchOn));
            MapSession.EXTRA_STEPS.add(new MapSession.Extra("traffic-refresh",
                    "the traffic again after a poll found newer data", TrafficDemo::awaitRefresh));
        } catch (IOException e) {
            System.out.println("traffic: " + e.getMessage());
        }
    }

    private static void switchOn(int handle) {
        boolean offered = MapNaviCtrlJni.MapNaviCtrl_RoadConditionPro(handle) != 0;
        System.out.println("traffic offered here: " + (offered ? "yes" : "no"));
        int answer = MapNaviCtrlJni.MapNaviCtrl_ShowComponents(handle, SHOW_TRAFFIC);
        System.out.println("controller: show traffic -> " + answer);
        polls = 0;
        meshesAfterPoll = 0;
    }

    /**
     * Runs the main looper until the service answered a poll and then the mesh
     * request it forced. The map stands still meanwhile, so the app's clock
     * runs the poll's 30 s at REFRESH_PACE times its pace until the poll went
     * out; what follows runs at the clock's own pace.
     */
    private static void awaitRefresh(int handle) {
        long until = System.nanoTime() + REFRESH_WAIT_MS * 1_000_000L;
        HostClock.setPace(REFRESH_PACE);
        try {
            while (meshesAfterPoll == 0 && System.nanoTime() < until) {
                if (polls > 0) HostClock.setPace(1);
                MainLooper.waitAndPump(10);
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return;
        } finally {
            HostClock.setPace(1);
        }
        System.out.println(meshesAfterPoll > 0 ? "traffic: a poll found newer data, fetched again"
                                               : "traffic: no refresh within " + REFRESH_WAIT_MS / 1000 + " s");
    }

    // The service's request lines go to the app's output; polls and the fetches after them are counted.
    private static void relay(BufferedReader lines) {
        Thread t = new Thread(() -> {
            try {
                for (String line; (line = lines.readLine()) != null;) {
                    System.out.println("  " + line);
                    if (line.contains("type 8 ")) polls++;
                    else if (line.contains("type 19 ") && polls > 0) meshesAfterPoll++;
                }
            } catch (IOException ignored) {
                // The service ended.
            }
        }, "trafficservice-output");
        t.setDaemon(true);
        t.start();
    }

    static void stop() {
        ChildProcesses.stop(process);
    }

    /** "res/map/trmap.rs" for the data's extent (one area, a little larger), made with rspack. */
    private static boolean installPackage(SampleApp.Config config, Path report, Path fs0, Path manifest)
            throws IOException {
        double[] e = extent(report);
        if (e == null) {
            System.out.println("traffic: mapgen reported no extent in " + report);
            return false;
        }
        double margin = 0.01;
        StringBuilder area = new StringBuilder("01 00");
        for (long v : new long[] {1, units(e[0] - margin), units(e[1] - margin), units(e[2] + margin),
                units(e[3] + margin)}) {
            for (int i = 0; i < 4; i++) area.append(String.format(" %02x", (v >> (8 * i)) & 0xFF));
        }
        List<String> items = new ArrayList<>();
        items.add("# The traffic package of a town given with --osm: its data's extent.");
        items.add("100  stored text   20");
        items.add("101  stored text   1");
        items.add("110  stored bytes  " + area);
        items.add("120  stored text   rtmesh");
        Files.write(manifest, items, StandardCharsets.UTF_8);
        Path target = fs0.resolve("res/map/trmap.rs");
        Files.createDirectories(target.getParent());
        try {
            Process rspack = new ProcessBuilder(config.rspack, manifest.toString(), target.toString()).inheritIO().start();
            if (rspack.waitFor() != 0) {
                System.out.println("traffic: rspack could not write " + target);
                return false;
            }
        } catch (InterruptedException ex) {
            Thread.currentThread().interrupt();
            return false;
        }
        System.out.println(String.format(java.util.Locale.ROOT,
                "traffic area: %.5f, %.5f to %.5f, %.5f (the data's extent)", e[0], e[1], e[2], e[3]));
        return true;
    }

    private static long units(double degrees) {
        return (long) Math.floor(degrees * 3600000) & 0xFFFFFFFFL;
    }

    private static double[] extent(Path report) throws IOException {
        if (!Files.isRegularFile(report)) return null;
        Matcher m = EXTENT.matcher(Files.readString(report, StandardCharsets.UTF_8));
        if (!m.find()) return null;
        return new double[] {Double.parseDouble(m.group(1)), Double.parseDouble(m.group(2)),
                Double.parseDouble(m.group(3)), Double.parseDouble(m.group(4))};
    }

    // A tool of the build, from the properties file beside the sample jar.
    private static String tool(String key) throws IOException {
        String file = System.getProperty("quorbel.sample.config");
        Path path;
        if (file != null) {
            path = Path.of(file);
        } else {
            try {
                path = Path.of(TrafficDemo.class.getProtectionDomain().getCodeSource().getLocation().toURI())
                        .resolveSibling("sample-app.properties");
            } catch (Exception e) {
                return null;
            }
        }
        Properties p = new Properties();
        try (InputStream in = new FileInputStream(path.toFile())) {
            p.load(in);
        }
        String v = p.getProperty(key);
        return v == null || v.isEmpty() ? null : v;
    }

    private static native int nativeSetTrafficUrl(String url);
}
