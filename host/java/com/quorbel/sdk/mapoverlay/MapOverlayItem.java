package com.quorbel.sdk.mapoverlay;

import com.quorbel.sdk.mapnavictrl.Position;

/**
 * One marker: an image at a position, placed by its anchor (0.5 = middle,
 * 1.0 = right or bottom edge). The bitmap must hold at least MakWidth x
 * MakHeight pixels; the library pads it to powers of two.
 */
public class MapOverlayItem {
    public Position posCenter;
    public Object pMarker;
    public float anchorX;
    public float anchorY;
    public int MakWidth;
    public int MakHeight;
    public int hashCode;

    public MapOverlayItem() {}

    public MapOverlayItem(int id, Position position, Object bitmap, int width, int height, float anchorX, float anchorY) {
        this.hashCode = id;
        this.posCenter = position;
        this.pMarker = bitmap;
        this.MakWidth = width;
        this.MakHeight = height;
        this.anchorX = anchorX;
        this.anchorY = anchorY;
    }
}
