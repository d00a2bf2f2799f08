package com.quorbel.sample;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;

/**
 * The stand-in map service as the sample runs it: mapgen turns the town (the
 * user's OpenStreetMap file, or the cached demo graph, else the small committed
 * extract) into the service's mesh records and reports the data's centre, and
 * the mapservice program serves the records on 127.0.0.1 as a child process.
 * The same mapgen run writes what the other services serve (the road and name
 * extracts, the city map's blocks, the sample route), so that the town's file
 * is read once.
 */
final class FakeMapService {
    // The city-map service's packages hold blocks of this data version.
    private static final int CITY_MAP_VARIANT = 1280;
    private static final Pattern LISTENING = Pattern.compile("listening on 127\\.0\\.0\\.1:(\\d+)");
    // mapgen's report: "centre": [lon, lat] (the median of the nodes' positions).
    private static final String NUMBER = "(-?[0-9][0-9.eE+-]*)";
    private static final Pattern CENTRE =
            Pattern.compile("\"centre\"\\s*:\\s*\\[\\s*" + NUMBER + "\\s*,\\s*" + NUMBER + "\\s*\\]");

    private final Process process;
    private final int port;
    private final String town;
    private final Path osm;
    private final Path extracts;
    private final Path report;
    private final double lon;
    private final double lat;

    private FakeMapService(Process process, int port, String town, Path osm, Path extracts, Path report, double lon,
            double lat) {
        this.process = process;
        this.port = port;
        this.town = town;
        this.osm = osm;
        this.extracts = extracts;
        this.report = report;
        this.lon = lon;
        this.lat = lat;
    }

    String baseUrl() {
        return "http://127.0.0.1:" + port;
    }

    String townName() {
        return town;
    }

    Path osmFile() {
        return osm;
    }

    /** The highways, for the route, junction-picture and GPS-track tools. */
    Path roadsFile() {
        return extracts.resolve("roads.extract");
    }

    /** Named streets and places, addresses and boundaries, for the search service. */
    Path namesFile() {
        return extracts.resolve("names.extract");
    }

    /** The town's offline blocks of the city-map package's variant. */
    Path cityMapBlocks() {
        return extracts.resolve("basemap" + CITY_MAP_VARIANT);
    }

    /** mapgen's report: the data's centre and extent. */
    Path report() {
        return report;
    }

    /** The sample route mapgen wrote; absent when the town has none. */
    Path sampleRoute() {
        return report.resolveSibling("sample-route.txt");
    }

    double townCentreLon() {
        return lon;
    }

    double townCentreLat() {
        return lat;
    }

    /**
     * Generates the data and starts the service; null (and why printed) on
     * failure. osm is the file the user named, null for the demo town (the
     * cached graph, else the small test town). mapgen reports the data's
     * centre and extent in the report file, so the app never reads the
     * OpenStreetMap file itself.
     */
    static FakeMapService start(SampleApp.Config config, Path osm, Path dataDir, Path report)
            throws IOException, InterruptedException {
        String town;
        if (osm != null) {
            town = "the given OpenStreetMap file " + osm.getFileName();
        } else if (Files.isRegularFile(config.cachedTown)) {
            osm = config.cachedTown;
            town = "the iD editor's walkthrough town (" + osm.getFileName() + ")";
        } else {
            System.out.println("the demo town is not cached (" + config.cachedTown
                    + "; scripts/fetch_osm.sh fetches it): using the small test town");
            osm = config.smallTown;
            town = "the small test town (" + osm.getFileName() + ")";
        }
        System.out.println("map data: " + osm);
        deleteTree(dataDir);
        Files.createDirectories(dataDir);
        Files.deleteIfExists(report);
        Path vmap = config.appDir.resolve("res/map/vmap.rs");
        Path extracts = dataDir.resolveSibling(dataDir.getFileName() + "-extracts");
        deleteTree(extracts);
        Path sampleRoute = report.resolveSibling("sample-route.txt");
        List<String> gen = List.of(config.mapgen, "--osm", osm.toString(), "--config", vmap.toString(),
                "--service", dataDir.toString(), "--report", report.toString(), "--extracts", extracts.toString(),
                "--offline", extracts.resolve("basemap").toString(), "--version", Integer.toString(CITY_MAP_VARIANT),
                "--sample-route", sampleRoute.toString());
        Process mapgen = new ProcessBuilder(gen).redirectErrorStream(true).start();
        try (BufferedReader r = reader(mapgen)) {
            for (String line; (line = r.readLine()) != null;) System.out.println("  " + line);
        }
        if (mapgen.waitFor() != 0) {
            System.out.println("mapgen failed on " + osm);
            return null;
        }
        double[] centre = centre(report);
        if (centre == null) {
            System.out.println("mapgen wrote no centre in " + report);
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
        return new FakeMapService(service, Integer.parseInt(m.group(1)), town, osm, extracts, report, centre[0],
                centre[1]);
    }

    void stop() {
        ChildProcesses.stop(process);
    }

    /** The centre [lon, lat] from mapgen's report, null when it holds none. */
    static double[] centre(Path report) throws IOException {
        if (!Files.isRegularFile(report)) return null;
        Matcher m = CENTRE.matcher(Files.readString(report, StandardCharsets.UTF_8));
        if (!m.find()) return null;
        return new double[] {Double.parseDouble(m.group(1)), Double.parseDouble(m.group(2))};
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
