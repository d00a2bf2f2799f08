package com.quorbel.sdk.host;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.IntBuffer;

/**
 * The bitmap behind an Image: width x height pixels of 32 bits in one direct
 * buffer, each pixel the native-endian int 0xAARRGGBB with premultiplied colour,
 * which is the memory layout of cairo's ARGB32 image surfaces (stride = 4 x width).
 * The native bitmap stand-in hands the buffer's address out through lockPixels.
 */
public final class HostBitmap {
    /** Largest pixel count we agree to hold (64 MB of pixel memory). */
    public static final long MAX_PIXELS = 16L * 1024 * 1024;

    private final int width;
    private final int height;
    private final ByteBuffer pixels;
    private final IntBuffer ints;
    private int lockCount;

    private HostBitmap(int width, int height) {
        this.width = width;
        this.height = height;
        // Direct buffers start zeroed: fully transparent.
        pixels = ByteBuffer.allocateDirect(Math.max(1, width * height * 4)).order(ByteOrder.nativeOrder());
        ints = pixels.asIntBuffer();
    }

    /** A transparent bitmap, or null when the size is negative, too large or cannot be allocated. */
    public static HostBitmap create(int width, int height) {
        if (width < 0 || height < 0 || (long) width * height > MAX_PIXELS) return null;
        try {
            return new HostBitmap(width, height);
        } catch (OutOfMemoryError e) {
            return null;
        }
    }

    public int width() {
        return width;
    }

    public int height() {
        return height;
    }

    /** Called by the native lock: the pixel memory stays valid while this object lives. */
    public synchronized ByteBuffer lockPixels() {
        lockCount++;
        return pixels;
    }

    /** Called by the native unlock; false when the bitmap was not locked. */
    public synchronized boolean unlockPixels() {
        if (lockCount == 0) return false;
        lockCount--;
        return true;
    }

    public synchronized int lockCount() {
        return lockCount;
    }

    public int get(int x, int y) {
        return ints.get(y * width + x);
    }

    public void set(int x, int y, int argbPremultiplied) {
        ints.put(y * width + x, argbPremultiplied);
    }

    /** Fills every pixel with one colour given as straight (not premultiplied) components. */
    public void fill(int r, int g, int b, int a) {
        int p = premultiply(clamp(a), clamp(r), clamp(g), clamp(b));
        int n = width * height;
        for (int i = 0; i < n; i++) ints.put(i, p);
    }

    /**
     * Composes premultiplied ARGB pixels (rows of w) over the bitmap with their
     * top-left at (x, y), clipped to the bitmap.
     */
    public void blendOver(int x, int y, int w, int h, int[] src) {
        int x0 = Math.max(0, x), y0 = Math.max(0, y);
        int x1 = Math.min(width, x + w), y1 = Math.min(height, y + h);
        for (int py = y0; py < y1; py++) {
            int srow = (py - y) * w - x;
            int drow = py * width;
            for (int px = x0; px < x1; px++) {
                int s = src[srow + px];
                int sa = s >>> 24;
                if (sa == 0) continue;
                if (sa == 255) {
                    ints.put(drow + px, s);
                    continue;
                }
                int d = ints.get(drow + px);
                int k = 255 - sa;
                int a = sa + div255((d >>> 24) * k);
                int r = ((s >>> 16) & 255) + div255(((d >>> 16) & 255) * k);
                int g = ((s >>> 8) & 255) + div255(((d >>> 8) & 255) * k);
                int b = (s & 255) + div255((d & 255) * k);
                ints.put(drow + px, (a << 24) | (r << 16) | (g << 8) | b);
            }
        }
    }

    /** Straight ARGB (as BufferedImage.getRGB answers) to the premultiplied form. */
    public static int premultiplyArgb(int argb) {
        return premultiply(argb >>> 24, (argb >>> 16) & 255, (argb >>> 8) & 255, argb & 255);
    }

    static int premultiply(int a, int r, int g, int b) {
        if (a == 255) return 0xFF000000 | (r << 16) | (g << 8) | b;
        if (a == 0) return 0;
        return (a << 24) | (div255(r * a) << 16) | (div255(g * a) << 8) | div255(b * a);
    }

    private static int div255(int v) {
        // Rounded v / 255 for v in [0, 255 * 255].
        return (v + 128 + ((v + 128) >> 8)) >> 8;
    }

    private static int clamp(int v) {
        return v < 0 ? 0 : Math.min(v, 255);
    }
}
