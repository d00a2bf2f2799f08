package com.quorbel.sample;

import com.quorbel.sdk.host.MainLooper;
import com.quorbel.sdk.mapapi.search.core.POIInfo;
import com.quorbel.sdk.mapapi.search.geocode.GeoCoder;
import com.quorbel.sdk.mapapi.search.geocode.ReverseGeoCodeResult;
import com.quorbel.sdk.mapapi.search.poi.POISearchResult;
import com.quorbel.sdk.mapapi.search.poi.POISearcher;
import com.quorbel.sdk.mapnavictrl.MapNaviCtrlJni;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Locale;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The search step of the sample app: starts the stand-in search service over
 * the town, gives the library its address and the app's signing key (six
 * pieces), reverse-geocodes the town centre, searches the town for the road
 * the answer named, and adds a map step that shows the first result.
 */
final class SearchDemo {
    // The sample app's signing key, shared with its search service (a setting, as an app's configuration holds it).
    private static final String KEY = "c2FtcGxlLWFwcC1rZXktMDAx";
    private static final long ANSWER_TIMEOUT_MS = 10000;
    private static final int RESULT_SCALE = 15;

    private SearchDemo() {}

    /** The library's service setting of that key; 1 when set. */
    static int setSetting(String key, String value) {
        return nativeSetSetting(key, value);
    }

    /** The running service (null when it did not start); stop it with stop(). */
    static Process start(SampleApp.Config config, Path osm, Path work) throws IOException, InterruptedException {
        System.out.println("search:");
        Files.createDirectories(work);
        Path keyFile = work.resolve("search.key");
        Files.writeString(keyFile, KEY + "\n");
        Process p = new ProcessBuilder(config.searchservice, "--osm", osm.toString(), "--key-file", keyFile.toString(),
                "--port", "0").redirectError(ProcessBuilder.Redirect.INHERIT).start();
        String port = listeningPort(p, "listening on 127\\.0\\.0\\.1:(\\d+)");
        if (port == null) {
            System.out.println("  the search service did not start");
            stop(p);
            return null;
        }
        String url = "http://127.0.0.1:" + port;
        int set = setSetting("search.url", url);
        for (int i = 0; i < 6; i++) set &= setSetting("search.key" + (i + 1), KEY.substring(4 * i, 4 * i + 4));
        System.out.println(set == 1 ? "  search service on port " + port + ", key set"
                : "  the library refused the search settings");
        return set == 1 ? p : stopped(p);
    }

    /** 0 when the reverse geocode and the search both answered; the map step is added to the session. */
    static int run(double lon, double lat) throws InterruptedException {
        GeoCoder coder = new GeoCoder("sample");
        coder.reverseGeoCode(lat, lon);
        if (!await(() -> coder.resultCount() > 0)) {
            System.out.println("  no reverse geocode answer");
            return 1;
        }
        ReverseGeoCodeResult r = coder.result(0);
        System.out.println(String.format(Locale.ROOT, "  reverse geocode of %.5f, %.5f: status %d", lon, lat, r.status));
        System.out.println("    address: " + r.address);
        String road = r.road != null ? r.road.name : null;
        System.out.println("    road: " + (road == null ? "-" : road + String.format(Locale.ROOT, " (%.0f m)", r.road.distance)));
        System.out.println("    crossing: " + (r.ac == null ? "-" : r.ac.name1 + " / " + r.ac.name2));
        if (road == null || road.isEmpty()) return 1;
        String city = r.adminregion != null && r.adminregion.cityname != null ? r.adminregion.cityname : "";

        POISearcher searcher = new POISearcher("sample");
        searcher.searchInCityFromJNI(road, city, 10, 0, 0, 0);
        if (!await(() -> searcher.resultCount() > 0)) {
            System.out.println("  no search answer");
            return 1;
        }
        POISearchResult s = searcher.result(0);
        int n = s.pois == null ? 0 : s.pois.size();
        System.out.println("  search for '" + road + "' in " + city + ": status " + s.status + ", " + s.total
                + " found, " + n + " on the page");
        int[] first = null;
        for (int i = 0; i < n; i++) {
            POIInfo p = (POIInfo) s.pois.get(i);
            int[] at = p.geo == null ? null : firstPoint(p.geo.value);
            System.out.println("    " + (i + 1) + ". " + p.name + (p.kind != null ? " (" + p.kind.name + ")" : "")
                    + (at == null ? "" : String.format(Locale.ROOT, " at %.5f, %.5f", at[0] / 3600000.0, at[1] / 3600000.0)));
            if (first == null) first = at;
        }
        if (first == null) return 1;
        final int lonUnits = first[0], latUnits = first[1];
        MapSession.EXTRA_STEPS.add(new MapSession.Extra("search-result", "the map moved to the first search result",
                handle -> MapNaviCtrlJni.MapNaviCtrl_DrawMap(handle, lonUnits, latUnits, RESULT_SCALE)));
        return 0;
    }

    static void stop(Process p) throws InterruptedException {
        ChildProcesses.stop(p);
    }

    private static Process stopped(Process p) throws InterruptedException {
        stop(p);
        return null;
    }

    /** The port of the child's "listening on" line; later output is drained so the child never blocks. */
    static String listeningPort(Process p, String listening) throws IOException {
        BufferedReader out = new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8));
        Pattern pattern = Pattern.compile(".*" + listening);
        for (String line; (line = out.readLine()) != null;) {
            Matcher m = pattern.matcher(line);
            if (!m.matches()) continue;
            Thread drain = new Thread(() -> {
                try {
                    while (out.readLine() != null) {}
                } catch (IOException e) {
                    // the child ended
                }
            });
            drain.setDaemon(true);
            drain.start();
            return m.group(1);
        }
        return null;
    }

    /** Pumps the main looper (where network events arrive) until the condition holds. */
    static boolean await(java.util.function.BooleanSupplier done) throws InterruptedException {
        return await(ANSWER_TIMEOUT_MS, done);
    }

    static boolean await(long timeoutMs, java.util.function.BooleanSupplier done) throws InterruptedException {
        long until = System.nanoTime() + timeoutMs * 1_000_000L;
        while (!done.getAsBoolean() && System.nanoTime() < until) MainLooper.waitAndPump(10);
        return done.getAsBoolean();
    }

    // The first point of an encoded polyline (longitude first, 1e-5 degrees) or of a "lon lat" text, in 1/3,600,000 degree.
    private static int[] firstPoint(String value) {
        if (value == null || value.isEmpty()) return null;
        String[] parts = value.trim().split("\\s+");
        if (parts.length == 2) {
            try {
                return new int[] {(int) Math.floor(Double.parseDouble(parts[0]) * 3600000),
                        (int) Math.floor(Double.parseDouble(parts[1]) * 3600000)};
            } catch (NumberFormatException e) {
                // an encoded polyline
            }
        }
        long[] v = new long[2];
        int at = 0;
        for (int k = 0; k < 2; k++) {
            long result = 0;
            int shift = 0, b;
            do {
                if (at >= value.length()) return null;
                b = value.charAt(at++) - 63;
                result |= (long) (b & 0x1f) << shift;
                shift += 5;
            } while (b >= 0x20);
            v[k] = (result & 1) != 0 ? ~(result >> 1) : result >> 1;
        }
        return new int[] {(int) Math.floor(v[0] / 1e5 * 3600000), (int) Math.floor(v[1] / 1e5 * 3600000)};
    }

    private static native int nativeSetSetting(String key, String value);
}
