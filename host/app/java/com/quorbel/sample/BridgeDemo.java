package com.quorbel.sample;

import com.quorbel.sdk.host.MainLooper;
import com.quorbel.sdk.mapnavictrl.FriendInfo;
import com.quorbel.sdk.mapnavictrl.MapNaviCtrlJni;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;

/**
 * The bridges and the resource update around the map session: before it, the
 * stand-in resource service starts (its first file's MD5 deliberately wrong),
 * its address goes into res/api/api.rs and the update slots are made, so the
 * controller's creation asks for the update; a previous version's data folder
 * is written into fs0. Before the controller goes: the friend list and a
 * group-chat message through the scripts, the checked downloads installed, and
 * the old data handed to the scripts and removed.
 */
final class BridgeDemo {
    private static final long UPDATE_TIMEOUT_MS = 10000;
    private static final String OLD_USER = "1001";

    private static Process service;
    private static Path fs0;
    private static Map<Path, String> before = new HashMap<>();

    private BridgeDemo() {}

    /** False when the service or the old data could not be set up. */
    static boolean prepare(SampleApp.Config config, Path out, Path fs0) throws IOException, InterruptedException {
        BridgeDemo.fs0 = fs0;
        System.out.println("bridges:");
        Path catalogue = out.resolve("res-catalogue");
        writeCatalogue(catalogue);
        service = new ProcessBuilder(config.resservice, "--catalogue", catalogue.toString(), "--wrong-md5")
                .redirectError(ProcessBuilder.Redirect.INHERIT).start();
        Runtime.getRuntime().addShutdownHook(new Thread(service::destroy));
        String port = SearchDemo.listeningPort(service, "resservice: listening on 127\\.0\\.0\\.1:(\\d+)");
        if (port == null) {
            System.out.println("  the resource service did not start");
            return false;
        }
        System.out.println("  resource service on port " + port + " (its poi.dat MD5 is wrong)");
        if (!FavouritesDemo.writePackage(config, out.resolve("api.rsm"),
                "2105 stored text http://127.0.0.1:" + port + "/PoiTheme/rsAction.htm\n"
                        + "2109 stored text application/x-www-form-urlencoded\n",
                fs0.resolve("res/api/api.rs")))
            return false;
        before = snapshot();
        if (nativeResCreate() != 1) {
            System.out.println("  no resource manager");
            return false;
        }

        Path description = out.resolve("olddata.json");
        Files.writeString(description, "{\"userdb\":{\"layout\":1,\"records\":[{\"uid\":\"" + OLD_USER
                + "\",\"password\":\"old-secret\"}]},\"users\":[{\"uid\":\"" + OLD_USER + "\",\"records\":["
                + "{\"name\":\"Old Mill\",\"address\":\"Mill Lane 2\",\"type\":3,\"poigid\":4711,"
                + "\"longitude\":-419000000,\"latitude\":143000000},"
                + "{\"name\":\"Harbour Kiosk\",\"phone\":\"5550199\",\"remark\":\"by the pier\",\"type\":1}]}]}");
        Process olddata = new ProcessBuilder(config.olddata, description.toString(), fs0.toString())
                .redirectErrorStream(true).redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
        if (olddata.waitFor() != 0) {
            System.out.println("  olddata could not write the old data folder");
            return false;
        }
        System.out.println("  old data written: user.db, quilmar/" + OLD_USER + "/Recordpoi/1001.db");
        MapSession.BEFORE_DESTROY.add(BridgeDemo::run);
        return true;
    }

    static void stop() throws InterruptedException {
        nativeResRelease();
        SearchDemo.stop(service);
        service = null;
    }

    // On the GL thread while the controller lives.
    private static void run(int handle) {
        System.out.println("bridges:");
        StringBuilder friends = new StringBuilder();
        FriendInfo[] list = MapNaviCtrlJni.MapNaviCtrl_GetFriends(handle);
        if (list != null) {
            for (FriendInfo f : list)
                friends.append(" ").append(f.pFuid).append(" ").append(f.pNickName).append(" (").append(f.pTelphone)
                        .append(")");
        }
        System.out.println("  friend list:" + (friends.length() == 0 ? " none" : friends));
        System.out.println("  chat 4106 answered: "
                + MapNaviCtrlJni.MeetManager_SendMessage(handle, 4106, "Meet at the town centre", 0));

        try {
            boolean done = SearchDemo.await(UPDATE_TIMEOUT_MS, () -> nativeResBusy() == 0);
            nativeChangeRes();
            System.out.println("  resource update " + (done ? "finished" : "still busy") + "; installed:" + changed());
            String failed = nativeKept("commfunc", "modifyResCFGFile");
            System.out.println("  MD5 check failed for: " + (failed == null ? "nothing" : failed)
                    + (Files.exists(fs0.resolve("res/poi/poi.dat")) ? "" : " (res/poi/poi.dat not installed)"));
        } catch (InterruptedException | IOException e) {
            System.out.println("  resource update: " + e);
        }
        migrate();
    }

    // The scripts ask through bridge kind 13: the login (0), the user's favourites (1), the login file's removal (2).
    private static void migrate() {
        int count = number(nativeKept("poifavorites", "count"));
        nativeOldData(0, null);
        String uid = nativeKept("framework", "upgrade_uid");
        String pass = nativeKept("framework", "upgrade_pass");
        System.out.println("  old login handed over: user " + uid + ", "
                + (pass == null || pass.isEmpty() ? "no password" : "a password (not shown)"));
        nativeOldData(1, uid);
        int now = number(nativeKept("poifavorites", "count"));
        System.out.println("  old favourites received: " + (now - count));
        for (int i = count + 1; i <= now; i++) System.out.println("    " + nativeKept("poifavorites", "poi" + i));
        nativeOldData(2, null);
        System.out.println("  old data left: user.db " + (Files.exists(fs0.resolve("user.db")) ? "kept" : "removed")
                + ", quilmar " + (Files.exists(fs0.resolve("quilmar")) ? "kept" : "removed"));
    }

    private static int number(String s) {
        try {
            return s == null ? 0 : Integer.parseInt(s);
        } catch (NumberFormatException e) {
            return 0;
        }
    }

    // The catalogue the service answers from: a plain file for categories 1 and 5, a zip of two files for 4.
    private static void writeCatalogue(Path dir) throws IOException {
        Files.createDirectories(dir);
        Files.writeString(dir.resolve("poi.dat"), "poi data, version 2");
        Files.writeString(dir.resolve("voice.dat"), "voice data, version 3");
        try (OutputStream f = Files.newOutputStream(dir.resolve("theme.zip"));
                ZipOutputStream z = new ZipOutputStream(f)) {
            String[][] entries = {{"res/theme/day.txt", "day theme"}, {"res/theme/night/night.txt", "night theme"}};
            for (String[] e : entries) {
                z.putNextEntry(new ZipEntry(e[0]));
                z.write(e[1].getBytes(StandardCharsets.UTF_8));
                z.closeEntry();
            }
        }
        Files.writeString(dir.resolve("catalogue.json"), "[" + entry("1", "poi.dat", "poi/poi.dat", "2", false) + ","
                + entry("4", "theme.zip", "theme.zip", "1", true) + ","
                + entry("5", "voice.dat", "voice/voice.dat", "3", false) + "]");
    }

    private static String entry(String category, String file, String path, String version, boolean zip) {
        return "{\"categoryid\":\"" + category + "\",\"file\":\"" + file + "\",\"path\":\"fs0:/res/" + path
                + "\",\"vs\":\"" + version + "\",\"iszip\":\"" + (zip ? "1" : "0") + "\"}";
    }

    // The files under fs0/res with their size and time, to tell what the update put there.
    private static Map<Path, String> snapshot() throws IOException {
        Map<Path, String> files = new HashMap<>();
        Path res = fs0.resolve("res");
        if (!Files.isDirectory(res)) return files;
        try (Stream<Path> all = Files.walk(res)) {
            for (Path p : (Iterable<Path>) all::iterator)
                if (Files.isRegularFile(p))
                    files.put(fs0.relativize(p), Files.size(p) + "@" + Files.getLastModifiedTime(p));
        }
        return files;
    }

    private static String changed() throws IOException {
        List<String> names = new ArrayList<>();
        for (Map.Entry<Path, String> e : snapshot().entrySet())
            if (!e.getValue().equals(before.get(e.getKey()))) names.add(e.getKey().toString());
        names.sort(null);
        return names.isEmpty() ? " nothing" : " " + String.join(", ", names);
    }

    private static native int nativeResCreate();
    private static native int nativeResBusy();
    private static native void nativeChangeRes();
    private static native void nativeResRelease();
    private static native void nativeOldData(int message, String user);
    private static native String nativeKept(String group, String key);
}
