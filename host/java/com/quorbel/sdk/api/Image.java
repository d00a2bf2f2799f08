package com.quorbel.sdk.api;

import com.quorbel.sdk.host.HostBitmap;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.util.Iterator;
import javax.imageio.ImageIO;
import javax.imageio.ImageReader;
import javax.imageio.stream.ImageInputStream;

/** A platform image: a HostBitmap, decoded from PNG/JPEG bytes or made empty. */
public class Image {
    private HostBitmap bitmap;
    private int loadWidth = -1;
    private int loadHeight = -1;

    public Image() {}

    /** Decodes the first len bytes; on failure the image has no bitmap and reports -1 x -1. */
    public void sys_imgload(byte[] data, int len) {
        bitmap = null;
        loadWidth = -1;
        loadHeight = -1;
        if (data == null || len <= 0) return;
        BufferedImage img = decode(data, Math.min(len, data.length));
        if (img == null) return;
        int w = img.getWidth(), h = img.getHeight();
        HostBitmap bm = HostBitmap.create(w, h);
        if (bm == null) return;
        int[] row = new int[w];
        for (int y = 0; y < h; y++) {
            img.getRGB(0, y, w, 1, row, 0, w);
            for (int x = 0; x < w; x++) bm.set(x, y, HostBitmap.premultiplyArgb(row[x]));
        }
        bitmap = bm;
        loadWidth = w;
        loadHeight = h;
    }

    private static BufferedImage decode(byte[] data, int len) {
        try (ImageInputStream in = ImageIO.createImageInputStream(new ByteArrayInputStream(data, 0, len))) {
            if (in == null) return null;
            Iterator<ImageReader> readers = ImageIO.getImageReaders(in);
            if (!readers.hasNext()) return null;
            ImageReader reader = readers.next();
            try {
                reader.setInput(in, true, true);
                // Refuse sizes we will not hold before decoding a single pixel.
                long w = reader.getWidth(0), h = reader.getHeight(0);
                if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || w * h > HostBitmap.MAX_PIXELS) return null;
                return reader.read(0);
            } finally {
                reader.dispose();
            }
        } catch (Exception | OutOfMemoryError e) {
            return null;
        }
    }

    public int imgload_getwidth() {
        return loadWidth;
    }

    public int imgload_getheight() {
        return loadHeight;
    }

    public void sys_imgcreate(int w, int h) {
        bitmap = HostBitmap.create(w, h);
    }

    public void sys_imgdestroy() {
        bitmap = null;
    }

    /** The HostBitmap, or null when there is none (failed decode or allocation, destroyed). */
    public Object getBitmapObj() {
        return bitmap;
    }

    public void sys_imgclearcolor(int r, int g, int b, int a) {
        HostBitmap bm = bitmap;
        if (bm != null) bm.fill(r, g, b, a);
    }

    /** The bitmap for the host's own drawing (fonts). */
    public HostBitmap bitmap() {
        return bitmap;
    }
}
