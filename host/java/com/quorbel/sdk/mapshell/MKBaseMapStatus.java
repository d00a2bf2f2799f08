package com.quorbel.sdk.mapshell;

import com.quorbel.sdk.mapnavictrl.Point;

/** What the map shows: zoom level, rotation, overlook, target position and its screen point. */
public class MKBaseMapStatus {
    public float mZoom;
    public int mRotate;
    public int mOverlooking;
    public BaseGeoPoint mTargetGeo;
    public Point mTargetScreen;

    public MKBaseMapStatus(float zoom, int rotate, int overlooking, int geoLon, int geoLat, int screenX, int screenY) {
        mZoom = zoom;
        mRotate = rotate;
        mOverlooking = overlooking;
        mTargetGeo = new BaseGeoPoint(geoLat, geoLon);
        mTargetScreen = new Point();
        mTargetScreen.x = screenX;
        mTargetScreen.y = screenY;
    }
}
