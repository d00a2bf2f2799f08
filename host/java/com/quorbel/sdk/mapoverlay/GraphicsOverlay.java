package com.quorbel.sdk.mapoverlay;

import com.quorbel.sdk.mapnavictrl.Position;
import java.util.ArrayList;

/** Coloured polylines on a controller's map; handles as MapOverLay's. */
public final class GraphicsOverlay {
    private GraphicsOverlay() {}

    public static native int GraphicsOverlayCreate(int naviCtrl);
    public static native int GraphicsOverlayDestroy(int overlay);
    public static native int GraphicsAddOverLayItem(int overlay, GraphicsOverlayItem item, ArrayList<Position> points);
    public static native int GraphicsRemoveOverLayItem(int overlay, int id);
}
