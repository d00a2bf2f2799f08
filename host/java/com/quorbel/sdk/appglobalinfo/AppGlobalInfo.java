package com.quorbel.sdk.appglobalinfo;

import java.util.ArrayList;
import java.util.List;

/** What the app tells the library about itself, and its web view's script runner. */
public final class AppGlobalInfo {
    private static String appVersion = "1.0.0";
    private static int screenWidth = 480;
    private static int screenHeight = 800;
    private static final List<String> scripts = new ArrayList<>();

    private AppGlobalInfo() {}

    public static synchronized void set(String version, int width, int height) {
        appVersion = version;
        screenWidth = width;
        screenHeight = height;
    }

    public static synchronized String getAppVersion() {
        return appVersion;
    }

    public static synchronized int getScreenWidth() {
        return screenWidth;
    }

    public static synchronized int getScreenHeight() {
        return screenHeight;
    }

    public static synchronized void execJavaScript(String script) {
        scripts.add(script);
    }

    public static synchronized List<String> takeScripts() {
        List<String> r = new ArrayList<>(scripts);
        scripts.clear();
        return r;
    }
}
