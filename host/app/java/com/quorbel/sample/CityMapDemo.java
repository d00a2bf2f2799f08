package com.quorbel.sample;

import com.quorbel.sdk.citymap.BaseCityMapJni;
import com.quorbel.sdk.citymap.CityMapNotifyFnAdapter;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * The city-map step of the sample app: starts the stand-in city-map service
 * over the town's blocks, gives the library its address, and downloads the town's
 * district through the city-map natives, printing every download event, the
 * area check before and after, and the owner text of the installed area.
 */
final class CityMapDemo {
    private static final int DISTRICT = 420105;
    private static final int EVENT_COMPLETE = 4, EVENT_FAILED = 5, EVENT_UNPACKED = 7;
    private static final long DOWNLOAD_TIMEOUT_MS = 60000;

    private CityMapDemo() {}

    /** 0 when the district was downloaded, unpacked and reported installed. */
    static int run(SampleApp.Config config, Path blocks, Path report, Path work) throws IOException, InterruptedException {
        System.out.println("city map:");
        Files.createDirectories(work);
        // The town's blocks and extent come from the map data's mapgen run: the town is not read again.
        Process p = new ProcessBuilder(config.citymapservice, "--blocks", blocks.toString(), "--report",
                report.toString(), "--work", work.toString(), "--port", "0",
                "--code", Integer.toString(DISTRICT)).redirectError(ProcessBuilder.Redirect.INHERIT).start();
        try {
            String port = SearchDemo.listeningPort(p, "citymapservice: listening on 127\\.0\\.0\\.1:(\\d+)");
            if (port == null) {
                System.out.println("  the city-map service did not start");
                return 1;
            }
            if (SearchDemo.setSetting("citymap.url", "http://127.0.0.1:" + port) != 1) {
                System.out.println("  the library refused the city-map service address");
                return 1;
            }
            System.out.println("  city-map service on port " + port);
            return download();
        } finally {
            ChildProcesses.stop(p);
        }
    }

    private static int download() throws InterruptedException {
        int h = BaseCityMapJni.CityMapCreate();
        if (h == 0) {
            System.out.println("  the library made no city-map handle");
            return 1;
        }
        final java.util.concurrent.atomic.AtomicIntegerArray seen = new java.util.concurrent.atomic.AtomicIntegerArray(10);
        CityMapNotifyFnAdapter.Listener listener = (event, code, value) -> {
            System.out.println("  event " + event + " (" + code + ", " + value + ")");
            if (event >= 0 && event < seen.length()) seen.set(event, 1);
        };
        CityMapNotifyFnAdapter.take();
        CityMapNotifyFnAdapter.addListener(listener);
        try {
            System.out.println("  check before: " + BaseCityMapJni.CityMapCheckMapRsByCode(h, DISTRICT, true));
            BaseCityMapJni.CityMapDownload_Notify(h);
            int started = BaseCityMapJni.CityMapEnumByCode(h, DISTRICT, BaseCityMapJni.KIND_DOWNLOAD, true);
            System.out.println("  download of " + DISTRICT + " started: " + started);
            // Unpacking follows completion (4): the download ends with 7, or 5 when it failed.
            boolean ended = SearchDemo.await(DOWNLOAD_TIMEOUT_MS, () -> seen.get(EVENT_UNPACKED) == 1 || seen.get(EVENT_FAILED) == 1);
            if (!ended || seen.get(EVENT_COMPLETE) == 0 || seen.get(EVENT_UNPACKED) == 0) {
                System.out.println("  the download did not finish");
                return 1;
            }
            int after = BaseCityMapJni.CityMapCheckMapRsByCode(h, DISTRICT, true);
            System.out.println("  check after: " + after);
            String owner = BaseCityMapJni.CityMapGetNewRsStr(h);
            System.out.println("  owner text: " + (owner == null ? "-" : owner));
            return after == BaseCityMapJni.AREA_INSTALLED ? 0 : 1;
        } finally {
            CityMapNotifyFnAdapter.removeListener(listener);
            BaseCityMapJni.CityMapDestory(h);
        }
    }
}
