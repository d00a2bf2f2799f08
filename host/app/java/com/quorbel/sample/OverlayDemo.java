package com.quorbel.sample;

import com.quorbel.sdk.host.HostBitmap;
import com.quorbel.sdk.mapnavictrl.Position;
import com.quorbel.sdk.mapoverlay.GraphicsOverlay;
import com.quorbel.sdk.mapoverlay.GraphicsOverlayItem;
import com.quorbel.sdk.mapoverlay.MapOverLay;
import com.quorbel.sdk.mapoverlay.MapOverlayItem;
import com.quorbel.sdk.mapshell.BaseGeoPoint;
import com.quorbel.sdk.mapshell.MKBaseMapStatus;
import com.quorbel.sdk.mapshell.MapBaseControllerJni;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * The app's own drawing and view control after the map session: pin markers
 * at the town centre and around it and two polylines across the town (the
 * second translucent) through the overlays, then the map moved three ways
 * through the map-shell controller, each move one frame with its status, and a
 * hit test at a pin's screen point; then the pins and lines are removed before
 * the navigation demo's frames. Everything runs on the GL thread.
 */
final class OverlayDemo {
    private static final int PIN_W = 24, PIN_H = 32;
    // Colours packed 0xAABBGGRR: an opaque orange and a half-transparent blue.
    private static final int ORANGE = 0xFF0080FF, BLUE = 0x80FF0000;
    private static final int LINE_WIDTH = 8;
    // Pins this far from the centre (in 1/3,600,000 degree of latitude: about 330 m).
    private static final int SPREAD = 10800;

    private static OverlayDemo current;

    private final List<Position> pins = new ArrayList<>();
    private final List<Position> opaque = new ArrayList<>();
    private final List<Position> translucent = new ArrayList<>();
    private int ctrl, markers, lines;
    private int showAllZoom;

    private OverlayDemo(double lon, double lat) {
        int cLon = (int) Math.floor(lon * 3600000), cLat = (int) Math.floor(lat * 3600000);
        int dLon = (int) (SPREAD / Math.max(0.2, Math.cos(Math.toRadians(lat))));
        pins.add(new Position(cLon, cLat));
        pins.add(new Position(cLon + dLon, cLat));
        pins.add(new Position(cLon, cLat + SPREAD));
        pins.add(new Position(cLon - dLon, cLat));
        pins.add(new Position(cLon, cLat - SPREAD));
        // West to east a little south of the centre, and north to south a little east of it.
        for (int i = -2; i <= 2; i++) {
            opaque.add(new Position(cLon + i * dLon, cLat - SPREAD / 2 + (i % 2) * SPREAD / 4));
            translucent.add(new Position(cLon + dLon / 2 + (i % 2) * dLon / 4, cLat - i * SPREAD));
        }
    }

    /** Adds the demo's steps after the session's. */
    static void install(double lon, double lat) {
        OverlayDemo d = new OverlayDemo(lon, lat);
        current = d;
        MapSession.AFTER_SESSION.add(new MapSession.Extra("pins",
                "pins and two polylines (one translucent) over the town, all pins shown (getZoomToShowAllPoi)",
                d::showAll));
        MapSession.AFTER_SESSION.add(new MapSession.Extra("set-zoom", "half a zoom level closer (setZoom)", d::zoom));
        MapSession.AFTER_SESSION.add(new MapSession.Extra("map-status",
                "the east pin at the centre, up to a zoom level closer (setMapStatusWithAnimation)", d::status));
        MapSession.AFTER_FRAME.add(d::afterFrame);
        MapSession.BEFORE_DESTROY.add(d::finish);
    }

    /** After the controller is gone: the marker overlay's record goes at its next call. */
    static void release() {
        if (current != null && current.markers != 0) MapOverLay.MapGetOverLayItemCount(current.markers);
    }

    private void showAll(int handle) {
        ctrl = MapBaseControllerJni.MapControllerCreate(handle);
        markers = MapOverLay.MapOverLayCreate(handle);
        lines = GraphicsOverlay.GraphicsOverlayCreate(handle);
        if (ctrl == 0 || markers == 0 || lines == 0) {
            System.out.println(
                    "overlays: not made (map controller " + ctrl + ", markers " + markers + ", lines " + lines + ")");
            return;
        }
        HostBitmap red = pin(0xFFD02020), blue = pin(0xFF2050D0);
        for (int i = 0; i < pins.size(); i++) {
            MapOverLay.MapAddOverLayItem(markers,
                    new MapOverlayItem(i + 1, pins.get(i), i == 0 ? red : blue, PIN_W, PIN_H, 0.5f, 1.0f));
        }
        int a = GraphicsOverlay.GraphicsAddOverLayItem(lines, polyline(101, ORANGE), new ArrayList<>(opaque));
        int b = GraphicsOverlay.GraphicsAddOverLayItem(lines, polyline(102, BLUE), new ArrayList<>(translucent));
        System.out.println("overlays: " + MapOverLay.MapGetOverLayItemCount(markers) + " pins, polylines "
                + (a != 0 ? "101 " : "") + (b != 0 ? "102" : ""));
        Position centre = new Position();
        showAllZoom = MapOverLay.getZoomToShowAllPoi(markers, new ArrayList<>(pins), centre);
        System.out.println(String.format(Locale.ROOT, "getZoomToShowAllPoi: zoom %d, centre %.5f, %.5f", showAllZoom,
                centre.lon / 3600000.0, centre.lat / 3600000.0));
        MapBaseControllerJni.setMapStatus(ctrl, new MKBaseMapStatus(showAllZoom, 0, 0, centre.lon, centre.lat, 0, 0));
    }

    private void zoom(int handle) {
        if (ctrl == 0) return;
        float got = MapBaseControllerJni.setZoom(ctrl, showAllZoom + 0.5f);
        System.out.println(String.format(Locale.ROOT, "setZoom(%.1f) -> %.1f", showAllZoom + 0.5f, got));
    }

    private void status(int handle) {
        if (ctrl == 0) return;
        MKBaseMapStatus s = MapBaseControllerJni.getMapStatus(ctrl);
        if (s == null) return;
        Position east = pins.get(1);
        // The status clamps its zoom one level below the controller's highest.
        s.mZoom = Math.min(showAllZoom + 1, MapBaseControllerJni.getMaxZoomLevel(ctrl) - 1);
        // A changed rotation would make this call turn the map only: the rotation stays.
        s.mTargetGeo = new BaseGeoPoint(east.lat, east.lon);
        s.mTargetScreen.x = SampleApp.WIDTH / 2;
        s.mTargetScreen.y = SampleApp.HEIGHT / 2;
        MapBaseControllerJni.setMapStatusWithAnimation(ctrl, s);
    }

    private void afterFrame(String step, int handle) {
        if (ctrl == 0 || !List.of("pins", "set-zoom", "map-status").contains(step)) return;
        MKBaseMapStatus s = MapBaseControllerJni.getMapStatus(ctrl);
        if (s != null)
            System.out.println(String.format(Locale.ROOT,
                    "  getMapStatus: zoom %.1f, rotate %d, overlook %d, target %.5f, %.5f at %d,%d", s.mZoom, s.mRotate,
                    s.mOverlooking, s.mTargetGeo.lon / 3600000.0, s.mTargetGeo.lat / 3600000.0, s.mTargetScreen.x,
                    s.mTargetScreen.y));
        if (step.equals("pins")) {
            // Where the lines' segments and the centre pin lie in this frame, for whoever checks its colours.
            System.out.println("  overlays on screen: opaque" + midpoints(opaque) + " translucent"
                    + midpoints(translucent) + " pin" + screen(pins.get(0), 0, -PIN_H / 2));
        }
        if (step.equals("map-status")) {
            Position east = pins.get(1);
            BaseGeoPoint p = MapBaseControllerJni.toPixels(ctrl, east.lat, east.lon);
            if (p != null) {
                // toPixels answers x in lat and y in lon; the pin stands on its point (anchor at its bottom edge).
                int x = p.lat, y = p.lon;
                System.out.println("hit test at pin 2's toPixels point " + x + "," + y + ": "
                        + MapOverLay.MapGetFocusOverLayItem(markers, x, y, 0, 0) + "; " + PIN_H / 2
                        + " px above it: " + MapOverLay.MapGetFocusOverLayItem(markers, x, y - PIN_H / 2, 0, 0));
            }
            removeAll();
        }
    }

    // The demo's last frame is drawn: its pins and lines leave the map, so the
    // navigation demo's frames show only the route.
    private void removeAll() {
        MapOverLay.MapRemoveAllOverLayItem(markers);
        boolean a = GraphicsOverlay.GraphicsRemoveOverLayItem(lines, 101) != 0;
        boolean b = GraphicsOverlay.GraphicsRemoveOverLayItem(lines, 102) != 0;
        System.out.println("overlays: removed before the navigation demo, " + MapOverLay.MapGetOverLayItemCount(markers)
                + " pins left, polylines " + (a ? "101 " : "") + (b ? "102 " : "") + "removed");
    }

    private void finish(int handle) {
        if (ctrl == 0) return;
        MapOverLay.MapOverLayDestroy(markers);
        GraphicsOverlay.GraphicsOverlayDestroy(lines);
        MapBaseControllerJni.MapControllerDestroy(ctrl);
        ctrl = 0;
        System.out.println("overlays: emptied and destroyed with their map controller");
    }

    // The screen points halfway along each segment.
    private String midpoints(List<Position> line) {
        StringBuilder b = new StringBuilder();
        for (int i = 1; i < line.size(); i++) {
            Position a = line.get(i - 1), c = line.get(i);
            b.append(screen(new Position((a.lon + c.lon) / 2, (a.lat + c.lat) / 2), 0, 0));
        }
        return b.toString();
    }

    private String screen(Position p, int dx, int dy) {
        BaseGeoPoint s = MapBaseControllerJni.toPixels(ctrl, p.lat, p.lon);
        return s == null ? " -" : " " + (s.lat + dx) + "," + (s.lon + dy);
    }

    private static GraphicsOverlayItem polyline(int id, int colour) {
        return new GraphicsOverlayItem(GraphicsOverlayItem.TYPE_POLYLINE, id, colour, LINE_WIDTH);
    }

    // A map pin: a round head with a light dot over a point that ends at the bottom middle.
    private static HostBitmap pin(int argb) {
        HostBitmap bm = HostBitmap.create(PIN_W, PIN_H);
        double cx = (PIN_W - 1) / 2.0, cy = 11;
        for (int y = 0; y < PIN_H; y++) {
            for (int x = 0; x < PIN_W; x++) {
                double d = Math.hypot(x - cx, y - cy);
                boolean head = d <= 11;
                // The point narrows from the head's width to one pixel at the bottom row.
                boolean point = y > cy && Math.abs(x - cx) <= 11.0 * (PIN_H - 1 - y) / (PIN_H - 1 - cy);
                if (d <= 4) bm.set(x, y, 0xFFFFFFFF);
                else if (head || point) bm.set(x, y, argb);
            }
        }
        return bm;
    }
}
