package com.quorbel.sample;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;

/**
 * The stand-in map service as the sample runs it: mapgen turns the demo town
 * (the cached OpenStreetMap graph, else the small committed extract) into the
 * service's mesh records, and the mapservice program serves them on 127.0.0.1
 * as a child process.
 */
final class FakeMapService {
    private static final Pattern LISTENING = Pattern.compile("listening on 127\\.0\\.0\\.1:(\\d+)");
    private static final Pattern JSON_LOC = Pattern.compile("\"loc\"\\s*:\\s*\\[\\s*(-?[0-9.]+)\\s*,\\s*(-?[0-9.]+)\\s*\\]");
    private static final Pattern XML_NODE = Pattern.compile("<node\\b[^>]*>");
    private static final Pattern XML_LAT = Pattern.compile("\\blat\\s*=\\s*\"(-?[0-9.]+)\"");
    private static final Pattern XML_LON = Pattern.compile("\\blon\\s*=\\s*\"(-?[0-9.]+)\"");

    private final Process process;
    private final int port;
    private final String town;
    private final double lon;
    private final double lat;

    private FakeMapService(Process process, int port, String town, double lon, double lat) {
        this.process = process;
        this.port = port;
        this.town = town;
        this.lon = lon;
        this.lat = lat;
    }

    String baseUrl() {
        return "http://127.0.0.1:" + port;
    }

    String townName() {
        return town;
    }

    double townCentreLon() {
        return lon;
    }

    double townCentreLat() {
        return lat;
    }

    /** Generates the data and starts the service; null (and why printed) on failure. */
    static FakeMapService start(SampleApp.Config config, Path dataDir) throws IOException, InterruptedException {
        Path osm = config.cachedTown;
        String town = "the iD editor's walkthrough town (" + osm.getFileName() + ")";
        if (!Files.isRegularFile(osm)) {
            System.out.println("the demo town is not cached (" + osm + "; scripts/fetch_osm.sh fetches it):"
                    + " using the small test town");
            osm = config.smallTown;
            town = "the small test town (" + osm.getFileName() + ")";
        }
        double[] centre = centre(osm);
        if (centre == null) {
            System.out.println("no node positions in " + osm);
            return null;
        }
        deleteTree(dataDir);
        Files.createDirectories(dataDir);
        Path vmap = config.appDir.resolve("res/map/vmap.rs");
        List<String> gen = List.of(config.mapgen, "--osm", osm.toString(), "--config", vmap.toString(),
                "--service", dataDir.toString());
        Process mapgen = new ProcessBuilder(gen).redirectErrorStream(true).start();
        try (BufferedReader r = reader(mapgen)) {
            for (String line; (line = r.readLine()) != null;) System.out.println("  " + line);
        }
        if (mapgen.waitFor() != 0) {
            System.out.println("mapgen failed on " + osm);
            return null;
        }
        List<String> serve = List.of(config.mapservice, "--port", "0", "--data", dataDir.toString());
        Process service = new ProcessBuilder(serve).redirectError(ProcessBuilder.Redirect.INHERIT).start();
        BufferedReader out = reader(service);
        String line = out.readLine();
        Matcher m = line == null ? null : LISTENING.matcher(line);
        if (m == null || !m.find()) {
            System.out.println("mapservice did not start" + (line != null ? ": " + line : ""));
            service.destroy();
            return null;
        }
        System.out.println("map service: " + line.trim() + " (" + dataDir + ")");
        // Keep draining what it prints, so it never blocks on a full pipe.
        Thread drain = new Thread(() -> {
            try {
                while (out.readLine() != null) {
                }
            } catch (IOException ignored) {
                // The service ended.
            }
        }, "mapservice-output");
        drain.setDaemon(true);
        drain.start();
        return new FakeMapService(service, Integer.parseInt(m.group(1)), town, centre[0], centre[1]);
    }

    void stop() {
        if (!process.isAlive()) return;
        process.destroy();
        try {
            if (!process.waitFor(3, TimeUnit.SECONDS)) process.destroyForcibly();
        } catch (InterruptedException e) {
            process.destroyForcibly();
            Thread.currentThread().interrupt();
        }
    }

    /**
     * The town's heart: the median longitude and latitude of its nodes (an
     * extract's outliers pull a box's middle away from where the streets are).
     */
    static double[] centre(Path osm) throws IOException {
        String text = Files.readString(osm, StandardCharsets.UTF_8);
        List<double[]> points = new ArrayList<>();
        if (osm.toString().endsWith(".json")) {
            Matcher m = JSON_LOC.matcher(text);
            while (m.find()) points.add(new double[] {Double.parseDouble(m.group(1)), Double.parseDouble(m.group(2))});
        } else {
            Matcher n = XML_NODE.matcher(text);
            while (n.find()) {
                Matcher la = XML_LAT.matcher(n.group());
                Matcher lo = XML_LON.matcher(n.group());
                if (la.find() && lo.find())
                    points.add(new double[] {Double.parseDouble(lo.group(1)), Double.parseDouble(la.group(1))});
            }
        }
        if (points.isEmpty()) return null;
        double[] lons = points.stream().mapToDouble(p -> p[0]).sorted().toArray();
        double[] lats = points.stream().mapToDouble(p -> p[1]).sorted().toArray();
        return new double[] {median(lons), median(lats)};
    }

    private static double median(double[] sorted) {
        int n = sorted.length;
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

    private static BufferedReader reader(Process p) {
        return new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8));
    }

    private static void deleteTree(Path dir) throws IOException {
        if (!Files.exists(dir)) return;
        try (Stream<Path> all = Files.walk(dir)) {
            for (Path p : (Iterable<Path>) all.sorted(Comparator.reverseOrder())::iterator) Files.delete(p);
        }
    }
}
