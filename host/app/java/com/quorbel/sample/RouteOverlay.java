package com.quorbel.sample;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/**
 * The sample route over the map until navigation exists: mapgen computes a
 * drive across the town (--sample-route), and the app's host library
 * registers a route control with the controller's map that draws it as the
 * route view will (sections in traffic colours, an arrow over the sharpest
 * turn, a dashed walk to the nearest POI, a track with position discs).
 */
final class RouteOverlay {
    private static Path routeFile;

    private RouteOverlay() {}

    static native int nativeAttach(int controller, String routeFile);

    static native int[] nativeView(int width, int height);

    static native String nativeDescribe();

    static native int nativeDetach();

    /** Takes the sample route mapgen wrote with the map data; false (why printed) when it made none. */
    static boolean prepare(Path file) {
        routeFile = null;
        if (!Files.isRegularFile(file)) {
            System.out.println("sample route: none (mapgen's lines above say why)");
            return false;
        }
        System.out.println("sample route: " + file);
        routeFile = file;
        return true;
    }

    /** Runs a tool to its end: its exit status, what it printed (one line) into said. */
    static int runTool(List<String> command, StringBuilder said) throws IOException, InterruptedException {
        Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
        try (BufferedReader r = new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8))) {
            for (String line; (line = r.readLine()) != null;) said.append(said.length() > 0 ? " " : "").append(line.trim());
        }
        return p.waitFor();
    }

    static boolean ready() {
        return routeFile != null;
    }

    /** The route step: the overlay on the controller's map, the view over the whole route. */
    static void show(int controller, int width, int height) {
        if (nativeAttach(controller, routeFile.toString()) != 1) {
            System.out.println("route overlay: not registered with the map");
            return;
        }
        int[] view = nativeView(width, height);
        if (view != null) com.quorbel.sdk.mapnavictrl.MapNaviCtrlJni.MapNaviCtrl_DrawMap(controller, view[0], view[1], view[2]);
    }

    /** After the route frame: what was drawn, then the control leaves the map and is freed. */
    static void finish() {
        String what = nativeDescribe();
        if (what != null) System.out.println("route: " + what);
        detach();
    }

    /** Unregisters and frees the control; before the controller goes. */
    static void detach() {
        if (nativeDetach() == 1) System.out.println("route overlay: unregistered and freed");
    }
}
