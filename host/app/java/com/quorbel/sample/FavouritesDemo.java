package com.quorbel.sample;

import com.quorbel.sdk.host.MainLooper;
import com.quorbel.sdk.lua.Lua;
import com.quorbel.sdk.scheduler4webnative.Scheduler4WebNativeJni;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The favourites step of the sample app: starts the stand-in sync server,
 * writes its address into res/api/module.rs, and drives lua/favourites.lua
 * through the Lua natives: three places are added and synced, the server
 * renames one, and a second sync brings the rename. The sync callbacks reach
 * the app's scheduler listener (scheduler events 301 to 303).
 */
final class FavouritesDemo {
    private static final String USER = "demo";
    // The sample app's sync account password (a setting, as an app's configuration holds it).
    private static final String PASSWORD = "38027";
    private static final long RUN_TIMEOUT_MS = 20000;
    private static final String RENAMED_FROM = "Harbour Cafe";
    private static final String RENAMED_TO = "Harbour Cafe by the Pier";

    private FavouritesDemo() {}

    /** 0 when both syncs finished and the rename arrived. */
    static int run(SampleApp.Config config, Path fs0) throws IOException, InterruptedException {
        System.out.println("favourites:");
        Process server = new ProcessBuilder(config.syncserver, "--port", "0", "--store",
                fs0.getParent().resolve("syncserver.store").toString(), "--user", USER, "--password", PASSWORD)
                .redirectError(ProcessBuilder.Redirect.INHERIT).start();
        try {
            BufferedReader out = new BufferedReader(new InputStreamReader(server.getInputStream(), StandardCharsets.UTF_8));
            Writer in = new OutputStreamWriter(server.getOutputStream(), StandardCharsets.UTF_8);
            String listening = out.readLine();
            Matcher port = Pattern.compile("listening on 127\\.0\\.0\\.1:(\\d+)").matcher(listening == null ? "" : listening);
            if (!port.matches()) {
                System.out.println("  the sync server did not start");
                return 1;
            }
            System.out.println("  sync server on port " + port.group(1));
            if (!writeModulePackage(config, fs0, port.group(1))) return 1;
            if (nativeSetSyncPassword(PASSWORD) != 1) {
                System.out.println("  the library refused the sync password");
                return 1;
            }
            int state = Scheduler4WebNativeJni.SchedulerGetLuaState();
            String opened = eval(state, "orvax.favourites.open('" + USER + "')");
            System.out.println("  store opened with " + opened + " favourites");
            System.out.println("  places added: " + eval(state, "orvax.favourites.addplaces()"));
            if (!sync(state, "first sync")) return 1;
            System.out.println("  server: " + command(in, out, "dump"));

            String guid = guidOf(command(in, out, "dump"), RENAMED_FROM);
            String item = "{\"poigid\":0,\"cityid\":0,\"type\":0,\"longitude\":41905800,\"latitude\":180019200,"
                    + "\"name\":\"" + RENAMED_TO + "\",\"address\":\"Quay 3\",\"phone\":\"\",\"remark\":\"\"}";
            System.out.println("  server renames " + RENAMED_FROM + " (" + guid + "): "
                    + command(in, out, "replace " + guid + " " + item));
            if (!sync(state, "second sync")) return 1;
            System.out.println("  server: " + command(in, out, "dump"));
            String list = eval(state, "orvax.favourites.list()");
            boolean arrived = list.contains("\"name\":\"" + RENAMED_TO + "\"") && !list.contains("\"" + RENAMED_FROM + "\"");
            System.out.println(arrived ? "  the rename arrived from the server" : "  the rename did not arrive");
            eval(state, "orvax.favourites.close()");
            command(in, out, "quit");
            return arrived ? 0 : 1;
        } finally {
            server.destroy();
            server.waitFor(5, TimeUnit.SECONDS);
        }
    }

    // Manifest lines other steps of the app keep in the package (the scripts' configuration service).
    static final List<String> MODULE_ITEMS = new ArrayList<>();

    // The sync server's port once it runs: later writes of the package keep it.
    private static String serverPort;

    // The package the library reads the server's address from, with the sync files' product values;
    // port null before the server runs (or to keep the one given before).
    static boolean writeModulePackage(SampleApp.Config config, Path fs0, String givenPort)
            throws IOException, InterruptedException {
        if (givenPort != null) serverPort = givenPort;
        final String port = serverPort;
        return writePackage(config, fs0.getParent().resolve("module.rsm"),
                "300 stored text 101\n301 stored text 101\n302 stored text 101\n"
                        + (port == null ? "" : "101 stored text 127.0.0.1\n201 stored text " + port + "\n")
                        + String.join("", MODULE_ITEMS.stream().map(line -> line + "\n").toList()),
                fs0.resolve("res/api/module.rs"));
    }

    /** Writes the manifest's items as the resource package target (rspack). */
    static boolean writePackage(SampleApp.Config config, Path manifest, String items, Path target)
            throws IOException, InterruptedException {
        Files.writeString(manifest, items);
        Files.createDirectories(target.getParent());
        Process rspack = new ProcessBuilder(config.rspack, manifest.toString(), target.toString()).inheritIO().start();
        if (rspack.waitFor() != 0) {
            System.out.println("  rspack could not write " + target);
            return false;
        }
        return true;
    }

    // One sync run to its end, then the favourites; false when it failed or never ended.
    private static boolean sync(int state, String what) throws InterruptedException {
        System.out.println("  " + what + " started: " + eval(state, "orvax.favourites.sync()"));
        long until = System.nanoTime() + RUN_TIMEOUT_MS * 1_000_000L;
        while (!"true".equals(eval(state, "orvax.favourites.done()")) && System.nanoTime() < until)
            MainLooper.waitAndPump(10);
        String result = eval(state, "orvax.favourites.result");
        System.out.println("  " + what + " ended with callback " + result);
        System.out.println("  favourites: " + eval(state, "orvax.favourites.list()"));
        return "2".equals(result);
    }

    // A script expression's value as text, through the Lua natives.
    // The value is read off the stack and then passed to a function that drops it.
    private static String eval(int state, String expression) {
        Lua.luaL_dostring(state, "require'lua/favourites'; function favourites_demo_drop() end; "
                + "favourites_demo_value = tostring(" + expression + ")");
        Lua.lua_getglobal(state, "favourites_demo_drop");
        Lua.lua_getglobal(state, "favourites_demo_value");
        String value = Lua.lua_tostring(state, -1);
        Lua.lua_call(state, 1, 0);
        Lua.luaL_dostring(state, "favourites_demo_value = nil");
        return value == null ? "nil" : value;
    }

    private static String command(Writer in, BufferedReader out, String line) throws IOException {
        in.write(line + "\n");
        in.flush();
        String answer = out.readLine();
        return answer == null ? "<no answer>" : answer;
    }

    // The server GUID of the record named name in the server's dump.
    private static String guidOf(String dump, String name) {
        Matcher m = Pattern.compile("\\{\"guid\":\"(\\d+)\",\"time\":\\d+,\"data\":\"((?:[^\"\\\\]|\\\\.)*)\"\\}").matcher(dump);
        while (m.find())
            if (m.group(2).contains("\\\"name\\\":\\\"" + name + "\\\"")) return m.group(1);
        return "0";
    }

    private static native int nativeSetSyncPassword(String password);
}
