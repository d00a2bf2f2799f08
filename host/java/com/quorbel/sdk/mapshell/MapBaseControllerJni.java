package com.quorbel.sdk.mapshell;

import com.quorbel.sdk.mapnavictrl.Point;
import com.quorbel.sdk.mapnavictrl.Position;

/**
 * The map-shell controller: centre, zoom, rotation, status, pixel conversion,
 * gesture switches and traffic display of a controller's map. A handle is the
 * library's id of one map controller, made from a MapNaviCtrlJni handle; once
 * that controller is destroyed every call answers its failure value.
 * Geographic values are in 1/3,600,000 degree, latitude first.
 */
public final class MapBaseControllerJni {
    private MapBaseControllerJni() {}

    public static native int MapControllerCreate(int naviCtrl);
    public static native void MapControllerDestroy(int ctrl);
    public static native void animateTo(int ctrl, int lat, int lon);
    public static native void animateToMessage(int ctrl, int lat, int lon, int message);
    public static native void setCenter(int ctrl, int lat, int lon);
    public static native int setCenterToPixel(int ctrl, int x, int y);
    public static native int scrollBy(int ctrl, int dx, int dy);
    public static native int setRotation(int ctrl, int degrees);
    public static native int getMapRotation(int ctrl);
    public static native float setZoom(int ctrl, float zoom);
    public static native float getZoomLevel(int ctrl);
    public static native int getMaxZoomLevel(int ctrl);
    public static native int getMinZoomLevel(int ctrl);
    public static native int zoomIn(int ctrl);
    public static native int zoomOut(int ctrl);
    public static native int zoomInFixing(int ctrl, int x, int y);
    public static native int zoomOutFixing(int ctrl, int x, int y);
    public static native int zoomToSpan(int ctrl, int latSpan, int lonSpan);
    public static native int zoomToSpanWithAnimation(int ctrl, int latSpan, int lonSpan, int time);
    public static native float getZoomToBound(int ctrl, int lat1, int lon1, int lat2, int lon2);
    public static native float getZoomToBound_WidthAndHeight(
            int ctrl, int lat1, int lon1, int lat2, int lon2, int width, int height);
    public static native int getLatitudeSpan(int ctrl);
    public static native int getLongitudeSpan(int ctrl);
    public static native float metersToEquatorPixels(int ctrl, float value);
    public static native double MertersBetweenPosition(int lat1, int lon1, int lat2, int lon2);
    public static native BaseGeoPoint getMapCenter(int ctrl);
    public static native Point getCenterPixel(int ctrl);
    public static native BaseGeoPoint fromPixels(int ctrl, int x, int y);
    /** The pixel comes back with lat = x and lon = y. */
    public static native BaseGeoPoint toPixels(int ctrl, int lat, int lon);
    public static native MKBaseMapStatus getMapStatus(int ctrl);
    public static native void setMapStatus(int ctrl, MKBaseMapStatus status);
    public static native void setMapStatusWithAnimation(int ctrl, MKBaseMapStatus status);
    public static native void setMapStatusWithAnimationAndTime(int ctrl, MKBaseMapStatus status, int time);
    public static native int mapRefresh(int ctrl);
    public static native int setTraffic(int ctrl, boolean on);
    public static native int isTraffic(int ctrl);
    public static native int IsExistTraffic(int ctrl);
    public static native int isMapLoadFinish(int ctrl);
    public static native int enableClick(int ctrl, boolean on);
    public static native int setZoomGesturesEnabled(int ctrl, boolean on);
    public static native int setRotationGesturesEnabled(int ctrl, boolean on);
    public static native int setScrollGesturesEnabled(int ctrl, boolean on);
    public static native int setZoomWithTouchEventCenterEnabled(int ctrl, boolean on);
    public static native int setRotateWithTouchEventCenterEnabled(int ctrl, boolean on);
    public static native int isZoomGesturesEnabled(int ctrl);
    public static native int isRotationGesturesEnabled(int ctrl);
    public static native int isScrollGesturesEnabled(int ctrl);
    public static native int isZoomWithTouchEventCenterEnabled(int ctrl);
    public static native int isRotateWithTouchEventCenterEnabled(int ctrl);
    /** The offset transform; a refused position gives its code (1 to 5) in both fields. */
    public static native Position GetEncryptionGps(int lat, int lon);
}
