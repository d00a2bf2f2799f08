package com.quorbel.sdk.mapoverlay;

import com.quorbel.sdk.mapnavictrl.Position;
import java.util.ArrayList;

/**
 * Image markers on a controller's map. A handle is the library's id of one
 * overlay, made from a MapNaviCtrlJni handle; MapOverLayDestroy only empties it.
 */
public final class MapOverLay {
    private MapOverLay() {}

    public static native int MapOverLayCreate(int naviCtrl);
    public static native int MapOverLayDestroy(int overlay);
    public static native void MapAddOverLayItem(int overlay, MapOverlayItem item);
    public static native int MapUpdateOverLayItem(int overlay, MapOverlayItem item);
    public static native int MapUpdateOverLayItemPosition(int overlay, MapOverlayItem item);
    public static native int MapRemoveOverLayItem(int overlay, int id);
    public static native int MapRemoveAllOverLayItem(int overlay);
    public static native int MapGetOverLayItemCount(int overlay);
    public static native Position MapGetOverLayCenter(int overlay);
    public static native int MapGetOverLayLatSpan(int overlay);
    public static native int MapGetOverLayLonSpan(int overlay);
    /** The id of the first marker under (x, y), or 0. */
    public static native int MapGetFocusOverLayItem(int overlay, int x, int y, int x2, int y2);
    public static native int MapOverlaySetStatus(int overlay, int status);
    public static native int getZoomToShowAllPoi(int overlay, ArrayList<Position> positions, Position out);
}
