package com.quorbel.sample;

import com.quorbel.sdk.mapnavictrl.MapNaviCtrlJni;
import java.util.LinkedHashMap;
import java.util.Locale;
import java.util.Map;

/**
 * Taps the map's labels: after the first step, a grid of screen points is
 * asked for the name under it (MapNaviCtrl_GetRectName, point and road
 * labels) and every name found is printed once, with the first point that
 * found it.
 */
final class LabelProbe {
    // Kind bits of MapNaviCtrl_GetRectName: 1 point labels, 2 road labels.
    private static final int POINTS_AND_ROADS = 3;
    private static final int STEP_PX = 40;

    private LabelProbe() {}

    /** Probes the labels once the first step's frame is written. */
    static void afterFirstStep() {
        MapSession.AFTER_FIRST_STEP.add(LabelProbe::probe);
    }

    static void probe(int handle) {
        Map<String, String> found = new LinkedHashMap<>();
        for (int y = STEP_PX / 2; y < SampleApp.HEIGHT; y += STEP_PX) {
            for (int x = STEP_PX / 2; x < SampleApp.WIDTH; x += STEP_PX) {
                String name = MapNaviCtrlJni.MapNaviCtrl_GetRectName(handle, POINTS_AND_ROADS, x, y);
                if (name != null && !name.isEmpty()) found.putIfAbsent(name, x + "," + y);
            }
        }
        System.out.println(String.format(Locale.ROOT, "labels under a %d-px grid of points: %d names", STEP_PX,
                found.size()));
        for (Map.Entry<String, String> e : found.entrySet())
            System.out.println("  label at " + e.getValue() + ": " + e.getKey());
    }
}
