package com.quorbel.sample;

import com.quorbel.sdk.appglobalinfo.AppGlobalInfo;
import com.quorbel.sdk.host.MainLooper;
import com.quorbel.sdk.scheduler4webnative.Scheduler4WebNativeFn;
import com.quorbel.sdk.scheduler4webnative.Scheduler4WebNativeJni;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.List;
import java.util.Locale;
import java.util.Properties;
import java.util.stream.Stream;

/**
 * The sample app: what an Android app using the SDK does, headless. It lays
 * out its virtual roots, installs its packages, loads the library (the VM calls
 * JNI_OnLoad), starts the stand-in map service over the demo town, starts the
 * scheduler of the script side, and plays a scripted map session on its GL
 * thread, writing each frame as a PNG file.
 *
 * Usage: SampleApp [output-folder] [--osm FILE] [--steps N]
 */
public final class SampleApp {
    static final int WIDTH = 480;
    static final int HEIGHT = 800;
    static final String CREDIT = "Map data \u00a9 OpenStreetMap contributors (ODbL)";
    // The app's version as the scheduler compares it with the installed scripts' (4.7.0).
    private static final byte[] APP_VERSION = {4, 7, 0, 0};
    private static final int DENSITY = 3;
    private static final long SCRIPTS_TIMEOUT_MS = 10000;

    private SampleApp() {}

    /** What the build knows: where the library, the tools and the app's files are. */
    static final class Config {
        String library;
        String hostNatives;
        Path appDir;
        String mapgen;
        String mapservice;
        String routeservice;
        String realsceneservice;
        String gpstrack;
        String syncserver;
        String searchservice;
        String citymapservice;
        String rspack;
        String scriptservice;
        String resservice;
        String olddata;
        Path cachedTown;
        Path smallTown;

        static Config load() throws IOException {
            String file = System.getProperty("quorbel.sample.config");
            Path path;
            if (file != null) {
                path = Path.of(file);
            } else {
                try {
                    // Beside the sample jar, where the build writes it.
                    Path jar = Path.of(SampleApp.class.getProtectionDomain().getCodeSource().getLocation().toURI());
                    path = jar.resolveSibling("sample-app.properties");
                } catch (Exception e) {
                    throw new IOException("cannot find the sample jar's folder: " + e);
                }
            }
            Properties p = new Properties();
            try (InputStream in = new FileInputStream(path.toFile())) {
                p.load(in);
            }
            Config c = new Config();
            c.library = need(p, "library", path);
            c.hostNatives = need(p, "hostNatives", path);
            c.appDir = Path.of(need(p, "appDir", path));
            c.mapgen = need(p, "mapgen", path);
            c.mapservice = need(p, "mapservice", path);
            c.routeservice = need(p, "routeservice", path);
            c.realsceneservice = need(p, "realsceneservice", path);
            c.gpstrack = need(p, "gpstrack", path);
            c.syncserver = need(p, "syncserver", path);
            c.searchservice = need(p, "searchservice", path);
            c.citymapservice = need(p, "citymapservice", path);
            c.rspack = need(p, "rspack", path);
            c.scriptservice = need(p, "scriptservice", path);
            c.resservice = need(p, "resservice", path);
            c.olddata = need(p, "olddata", path);
            c.cachedTown = Path.of(need(p, "cachedTown", path));
            c.smallTown = Path.of(need(p, "smallTown", path));
            return c;
        }

        private static String need(Properties p, String key, Path file) throws IOException {
            String v = p.getProperty(key);
            if (v == null || v.isEmpty()) throw new IOException(file + " lacks " + key);
            return v;
        }
    }

    private static final String USAGE = "usage: SampleApp [output-folder] [--osm FILE] [--steps N]";

    public static void main(String[] args) throws Exception {
        Path out = null;
        Path osm = null;
        int steps = Integer.MAX_VALUE;
        for (int i = 0; i < args.length; i++) {
            String a = args[i];
            if (a.equals("--steps") || a.equals("--osm")) {
                if (i + 1 >= args.length) {
                    usage(a + " needs a value");
                    return;
                }
                String v = args[++i];
                if (a.equals("--osm")) {
                    osm = Path.of(v).toAbsolutePath().normalize();
                    continue;
                }
                try {
                    steps = Integer.parseInt(v);
                } catch (NumberFormatException e) {
                    steps = 0;
                }
                if (steps < 1) {
                    usage("--steps needs a number of steps from 1, not " + v);
                    return;
                }
            } else if (a.startsWith("--") || out != null) {
                usage("unknown argument " + a);
                return;
            } else {
                out = Path.of(a);
            }
        }
        // A town named on the command line or by the test harness's property.
        if (osm == null && System.getProperty("quorbel.sample.osm") != null)
            osm = Path.of(System.getProperty("quorbel.sample.osm")).toAbsolutePath().normalize();
        out = (out != null ? out : Path.of("build/demo-out")).toAbsolutePath().normalize();
        System.exit(run(out, osm, steps));
    }

    private static void usage(String why) {
        System.out.println("sample app: " + why);
        System.out.println(USAGE);
        System.exit(2);
    }

    /** osm: the OpenStreetMap file to show, null for the demo town. */
    static int run(Path out, Path osm, int steps) throws Exception {
        long started = System.nanoTime();
        Config config = Config.load();
        Files.createDirectories(out);
        Path roots = out.resolve("roots");
        for (int i = 0; i <= 4; i++) {
            Path dir = roots.resolve("fs" + i);
            Files.createDirectories(dir);
            System.setProperty("quorbel.fs" + i, dir.toString());
        }
        installApp(config.appDir, roots.resolve("fs0"));
        System.out.println("virtual roots under " + roots);

        // What the library may ask the app for from its load on.
        AppGlobalInfo.set("1.0.0", WIDTH, HEIGHT);
        System.load(config.library);
        System.out.println("library loaded: " + config.library);
        System.load(config.hostNatives);

        FakeMapService service = FakeMapService.start(config, osm, out.resolve("map-service"), out.resolve("map-data.json"));
        if (service == null) return 1;
        TrafficDemo.install(config, out, roots.resolve("fs0"), osm != null);
        Runtime.getRuntime().addShutdownHook(new Thread(service::stop));
        Path sampleRoute = service.sampleRoute();
        NaviDemo navi = NaviDemo.start(config, service.roadsFile(), RouteOverlay.prepare(sampleRoute) ? sampleRoute : null);
        if (navi != null) Runtime.getRuntime().addShutdownHook(new Thread(navi::stop));
        int rc;
        int rc0 = 0;
        try {
            String url = service.baseUrl();
            int set = MapServiceSetting.setBaseUrl(config.library, url);
            if (set == 1) {
                System.out.println("map service base URL: " + url);
            } else if (set == 0) {
                System.out.println("the library refused the map service base URL " + url);
            } else {
                System.out.println("this library has no map service setting yet: the map draws without map data");
            }
            if (!ScriptDemo.startScheduler(config, out, roots.resolve("fs0"), service, SampleApp::startScheduler))
                return 1;
            if (FavouritesDemo.run(config, roots.resolve("fs0")) != 0) System.out.println("favourites: FAILED");
            Process search = SearchDemo.start(config, service.namesFile(), out.resolve("search-service"));
            if (search == null || SearchDemo.run(service.townCentreLon(), service.townCentreLat()) != 0)
                System.out.println("search: FAILED");
            SearchDemo.stop(search);
            Path frames = out.resolve("frames");
            clearFrames(frames);
            LabelProbe.afterFirstStep();
            OverlayDemo.install(service.townCentreLon(), service.townCentreLat());
            // The navigation demo writes its service items before the bridges' update takes stock of fs0.
            if (navi != null && !navi.install(config, service.roadsFile(), roots.resolve("fs0"), roots.resolve("fs1"), frames))
                rc0 = 1;
            if (!BridgeDemo.prepare(config, out, roots.resolve("fs0"))) System.out.println("bridges: FAILED");
            MapSession session = new MapSession(frames, service.townCentreLon(), service.townCentreLat(), steps);
            rc = session.runOnGlThread() | rc0;
            OverlayDemo.release();
            BridgeDemo.stop();
            if (navi != null && !navi.ok()) rc = 1;
            if (CityMapDemo.run(config, service.cityMapBlocks(), service.report(), out.resolve("citymap-service")) != 0)
                System.out.println("city map: FAILED");
            writeCredit(frames, service.townName(), service.osmFile());
            System.out.println(CREDIT);
            System.out.println("frames: " + frames);
        } finally {
            Scheduler4WebNativeJni.Scheduler4WebNativeDestroy();
            if (navi != null) navi.stop();
            service.stop();
        }
        System.out.println(rc == 0 ? "sample app: done" : "sample app: FAILED");
        System.out.println(String.format(Locale.ROOT, "main job: %.1f s", (System.nanoTime() - started) / 1e9));
        return rc;
    }

    /** What the app hears from the scheduler while its scripts start. */
    private static final class ScriptStartup implements Scheduler4WebNativeFn {
        volatile boolean started;
        volatile int startCounter;

        @Override
        public void Scheduler4WebNativeCallBack(int code, int arg, String text) {
            System.out.println("  scheduler event " + code + " (" + arg + ")" + (text == null ? "" : ": " + text));
            if (code == 111) {
                // The scripts' package is new or changed: unpack it on the main looper, then let the scheduler run them.
                MainLooper.post(() -> {
                    Scheduler4WebNativeJni.SchedulerUnZipLuaFile(1);
                    Scheduler4WebNativeJni.SchedulerUnZipLuaFinished();
                });
            } else if (code == 112) {
                startCounter = arg;
                started = true;
            }
        }
    }

    /**
     * Creates the scheduler, registers the app's listener and starts the
     * scripts for this app version, pumping the main looper until the scheduler
     * reports them started (112). False when it never does.
     */
    static boolean startScheduler() throws InterruptedException {
        System.out.println("scheduler:");
        if (Scheduler4WebNativeJni.Scheduler4WebNativeCreate() == 0) {
            System.out.println("  the library made no scheduler");
            return false;
        }
        ScriptStartup startup = new ScriptStartup();
        Scheduler4WebNativeJni.SchedulerRegisterEventCB(startup);
        Scheduler4WebNativeJni.Scheduler4WebNativeInit(DENSITY, APP_VERSION, APP_VERSION.length, 0, 0);
        long until = System.nanoTime() + SCRIPTS_TIMEOUT_MS * 1_000_000L;
        while (!startup.started && System.nanoTime() < until) MainLooper.waitAndPump(10);
        if (!startup.started) {
            System.out.println("  the scheduler never reported its scripts started");
            return false;
        }
        System.out.println("  scripts started (112, start counter " + startup.startCounter + ")");
        return true;
    }

    /**
     * What the app ships beside the library: its packages go to the fs0 root,
     * its resource packages under fs0:/res, as the Android app's installer leaves them.
     */
    static void installApp(Path app, Path fs0) throws IOException {
        Files.createDirectories(fs0);
        for (String name : List.of("lua.zip", "version", "webres-man.zip")) {
            Path from = app.resolve("packages").resolve(name);
            if (Files.isRegularFile(from)) Files.copy(from, fs0.resolve(name), StandardCopyOption.REPLACE_EXISTING);
        }
        Path res = app.resolve("res");
        if (!Files.isDirectory(res)) return;
        try (Stream<Path> files = Files.walk(res)) {
            for (Path from : (Iterable<Path>) files::iterator) {
                // The build's dependency notes are not part of the app.
                if (from.toString().endsWith(".d")) continue;
                Path to = fs0.resolve("res").resolve(res.relativize(from).toString());
                if (Files.isDirectory(from)) {
                    Files.createDirectories(to);
                } else {
                    Files.copy(from, to, StandardCopyOption.REPLACE_EXISTING);
                }
            }
        }
    }

    // Frames of an earlier run would pass for this one's.
    private static void clearFrames(Path frames) throws IOException {
        if (!Files.isDirectory(frames)) return;
        try (Stream<Path> files = Files.list(frames)) {
            for (Path f : (Iterable<Path>) files::iterator) {
                if (f.getFileName().toString().endsWith(".png")) Files.delete(f);
            }
        }
    }

    private static void writeCredit(Path frames, String town, Path file) throws IOException {
        Files.createDirectories(frames);
        File f = frames.resolve("CREDITS.txt").toFile();
        try (PrintWriter w = new PrintWriter(f, StandardCharsets.UTF_8)) {
            w.println(CREDIT);
            w.println("Town: " + town);
            w.println("File: " + file);
        }
    }
}
