package com.quorbel.sample;

import com.quorbel.sdk.gps.GpsCtrl;
import com.quorbel.sdk.gps.GpsLog;
import com.quorbel.sdk.host.MainLooper;
import com.quorbel.sdk.host.PositionFeed;
import com.quorbel.sdk.lua.Lua;
import com.quorbel.sdk.poi.PoiCtrl;
import com.quorbel.sdk.poi.PoiLog;
import com.quorbel.sdk.scheduler4webnative.Scheduler4WebNativeJni;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Locale;
import java.util.function.BooleanSupplier;

/**
 * The scripts' own start-up work: the stand-in configuration service runs
 * while the scheduler starts, its address in res/api/module.rs, and
 * lua/appconfig.lua fetches, saves and stores the configuration, reporting
 * each step to the app's scheduler listener (events 401 to 404). Then the
 * location script hears a fix for a GpsCtrl listener, the position-description
 * script describes the town centre for PoiCtrl, and the Lua natives read back
 * what the configuration step stored. The database and the saved
 * configuration stay in the data root (fs1) of the output folder, so a second
 * run there shows the value the first stored.
 */
final class ScriptDemo {
    // Item of res/api/module.rs the configuration script reads the service's address from.
    private static final int SERVICE_ITEM = 401;
    private static final long CONFIG_TIMEOUT_MS = 15000;
    private static final long EVENT_TIMEOUT_MS = 5000;
    // Positions of the description script: 1/360000 degree.
    private static final double UNITS = 360000.0;

    /** Starts the scheduler with start (false when it fails). */
    interface SchedulerStart {
        boolean run() throws InterruptedException;
    }

    private ScriptDemo() {}

    /**
     * Runs the configuration service while the scheduler starts and the
     * scripts fetch from it, then the location, description and Lua steps.
     * The scheduler's result: a failing step prints "scripts: FAILED".
     */
    static boolean startScheduler(SampleApp.Config config, Path out, Path fs0, FakeMapService town,
            SchedulerStart start) throws IOException, InterruptedException {
        System.out.println("scripts:");
        Process service = startService(config, out.resolve("script-service"), fs0, town);
        boolean started;
        boolean ok = service != null;
        try {
            started = start.run();
            ok &= started && waitFor(CONFIG_TIMEOUT_MS, () -> "true".equals(results(state(),
                    "return tostring(orvax.appconfig and orvax.appconfig.done)", 1)[0]));
        } finally {
            SearchDemo.stop(service);
        }
        if (!started) return false;
        if (ok) System.out.println("  configuration steps done");
        int state = state();
        ok &= gps(state, town.townCentreLon(), town.townCentreLat());
        ok &= describe(state, town.townCentreLon(), town.townCentreLat());
        ok &= storedValue(state);
        if (!ok) System.out.println("scripts: FAILED");
        return true;
    }

    // The service with a small configuration naming the town's places; null when it did not start.
    private static Process startService(SampleApp.Config config, Path work, Path fs0, FakeMapService town)
            throws IOException, InterruptedException {
        Files.createDirectories(work);
        Path file = work.resolve("config.json");
        double lon = town.townCentreLon(), lat = town.townCentreLat();
        Files.writeString(file, String.format(Locale.ROOT,
                "{\"name\":\"sample app\",\"greeting\":\"Hello from the configuration service\",\"places\":["
                        + "{\"name\":\"the town centre\",\"lon\":%.7f,\"lat\":%.7f},"
                        + "{\"name\":\"the north gate\",\"lon\":%.7f,\"lat\":%.7f}]}\n",
                lon, lat, lon, lat + 0.01));
        Process p = new ProcessBuilder(config.scriptservice, "--config", file.toString(), "--port", "0")
                .redirectError(ProcessBuilder.Redirect.INHERIT).start();
        String port = SearchDemo.listeningPort(p, "listening on 127\\.0\\.0\\.1:(\\d+)");
        if (port == null) {
            System.out.println("  the configuration service did not start");
            SearchDemo.stop(p);
            return null;
        }
        System.out.println("  configuration service on port " + port);
        FavouritesDemo.MODULE_ITEMS.removeIf(line -> line.startsWith(SERVICE_ITEM + " "));
        FavouritesDemo.MODULE_ITEMS.add(SERVICE_ITEM + " stored text http://127.0.0.1:" + port);
        if (!FavouritesDemo.writeModulePackage(config, fs0, null)) {
            SearchDemo.stop(p);
            return null;
        }
        return p;
    }

    // A listener hears one injected fix, then goes; the last position as the script keeps it.
    private static boolean gps(int state, double lon, double lat) throws InterruptedException {
        GpsLog log = new GpsLog("gps");
        GpsCtrl.registerGpsListener(state, 1, log);
        double fixLon = lon + 0.0001, fixLat = lat + 0.0002;
        boolean fed = PositionFeed.gps(fixLon, fixLat, 12.5, 90.0);
        StringBuilder heard = new StringBuilder();
        boolean arrived = fed && waitFor(EVENT_TIMEOUT_MS, () -> heard.append(log.take()).length() > 0);
        GpsCtrl.removeGpsListener(state, log);
        System.out.println(arrived ? "  GpsAdapter received: " + heard : "  GpsAdapter received no fix");
        System.out.println("  last position in memory: " + Arrays.toString(GpsCtrl.lkgetlastposition_mem(state)));
        System.out.println("  last position in the file: " + Arrays.toString(GpsCtrl.lkgetlastposition_file(state)));
        return arrived;
    }

    private static boolean describe(int state, double lon, double lat) throws InterruptedException {
        PoiLog log = new PoiLog("description");
        PoiCtrl.requestPositionDescription(state, "town centre", (int) Math.round(lon * UNITS),
                (int) Math.round(lat * UNITS), log);
        StringBuilder heard = new StringBuilder();
        boolean arrived = waitFor(EVENT_TIMEOUT_MS, () -> heard.append(log.take()).length() > 0);
        System.out.println(arrived ? "  PoiCtrl: " + heard : "  PoiCtrl gave no description");
        return arrived;
    }

    // The stored value and the start count, read back through the Lua natives.
    private static boolean storedValue(int state) {
        String[] v = results(state,
                "local a = orvax.appconfig or {}; return a.value, a.startcount, a.previous or 'nothing'", 3);
        System.out.println("  Lua value: '" + v[0] + "' at start " + v[1] + "; stored before: '" + v[2] + "'");
        return v[0] != null;
    }

    // The n results of a function with body, as texts (null for what is not a string or number):
    // the function runs above one that then takes the results off the stack.
    private static String[] results(int state, String body, int n) {
        Lua.luaL_dostring(state, "function script_demo_drop() end; function script_demo_read() " + body + " end");
        Lua.lua_getglobal(state, "script_demo_drop");
        Lua.lua_getglobal(state, "script_demo_read");
        Lua.lua_call(state, 0, n);
        String[] v = new String[n];
        for (int i = 0; i < n; i++) v[i] = Lua.lua_tostring(state, i - n);
        Lua.lua_call(state, n, 0);
        return v;
    }

    private static int state() {
        return Scheduler4WebNativeJni.SchedulerGetLuaState();
    }

    // Pumps the main looper until done answers true; false when it never does.
    private static boolean waitFor(long ms, BooleanSupplier done) throws InterruptedException {
        long until = System.nanoTime() + ms * 1_000_000L;
        while (!done.getAsBoolean()) {
            if (System.nanoTime() >= until) return false;
            MainLooper.waitAndPump(10);
        }
        return true;
    }
}
