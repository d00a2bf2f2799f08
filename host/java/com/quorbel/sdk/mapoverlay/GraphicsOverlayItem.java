package com.quorbel.sdk.mapoverlay;

/**
 * One graphic. Only polylines (type 6) are drawn; color packs red in bits
 * 0-7, green 8-15, blue 16-23 and alpha 24-31.
 */
public class GraphicsOverlayItem {
    public static final int TYPE_POLYLINE = 6;

    public int type;
    public int hashCode;
    public int radiusORpixel;
    public int color;
    public int status;
    public int linewidth;
    public int strokeColor;
    public int strokeWidth;

    public GraphicsOverlayItem() {}

    public GraphicsOverlayItem(int type, int id, int color, int linewidth) {
        this.type = type;
        this.hashCode = id;
        this.color = color;
        this.linewidth = linewidth;
    }
}
