package com.quorbel.sdk.api;

import com.quorbel.sdk.host.HostBitmap;
import java.awt.Color;
import java.awt.FontMetrics;
import java.awt.Graphics2D;
import java.awt.Rectangle;
import java.awt.RenderingHints;
import java.awt.font.FontRenderContext;
import java.awt.font.GlyphVector;
import java.awt.image.BufferedImage;
import java.awt.image.DataBufferInt;
import java.io.File;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * A platform font: DejaVu Sans drawn with java.awt (headless), grey-scale
 * anti-aliased, integer advances. Style codes pick fixed pixel sizes: the label
 * styles 100 to 109 are 16, 20, 18, 16, 15, 14, 13, 12, 12 and 12 px (100 and 101
 * bold), times the screen density (truncated). Styles 102 to 106 carry the map's
 * reference sizes, so at density 1 the map's font zoom is 100 %. Any other code is
 * regular 16 px. Characters DejaVu has no glyph for (Chinese names) are measured
 * and drawn with WenQuanYi Micro Hei at the same size, one run of them at a time.
 */
public class Font {
    private static final String FONT_DIR = "/usr/share/fonts/truetype/dejavu/";
    private static final java.awt.Font REGULAR = load("DejaVuSans.ttf", java.awt.Font.PLAIN);
    private static final java.awt.Font BOLD = load("DejaVuSans-Bold.ttf", java.awt.Font.BOLD);
    private static final java.awt.Font CJK = loadFallback("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    private static final int[] LABEL_SIZES = {16, 20, 18, 16, 15, 14, 13, 12, 12, 12};
    private static final int DEFAULT_SIZE = 16;
    private static final FontRenderContext FRC = new FontRenderContext(null, true, false);
    private static final Map<String, AtomicInteger> CALLS = new ConcurrentHashMap<>();

    private java.awt.Font font;
    private FontMetrics metrics;
    private java.awt.Font fallback;
    private FontMetrics fallbackMetrics;
    private int size;
    private int pnFits;
    private Image target;

    public Font() {
        setStyle(0);
    }

    private static java.awt.Font load(String file, int style) {
        try {
            return java.awt.Font.createFont(java.awt.Font.TRUETYPE_FONT, new File(FONT_DIR + file));
        } catch (Exception e) {
            return new java.awt.Font(java.awt.Font.SANS_SERIF, style, 1);
        }
    }

    /** The fallback face, or null when it is not installed (DejaVu then draws its missing-glyph box). */
    private static java.awt.Font loadFallback(String path) {
        try {
            java.awt.Font[] faces = java.awt.Font.createFonts(new File(path));
            return faces.length > 0 ? faces[0] : null;
        } catch (Exception e) {
            return null;
        }
    }

    private static void count(String name) {
        CALLS.computeIfAbsent(name, k -> new AtomicInteger()).incrementAndGet();
    }

    /** How often the native side called the named method since the last reset (for tests). */
    public static int calls(String name) {
        AtomicInteger n = CALLS.get(name);
        return n == null ? 0 : n.get();
    }

    public static void resetCalls() {
        CALLS.clear();
    }

    private static volatile float density = 1f;

    /**
     * The screen density sizes are scaled by, as on a device (1 by default; the
     * sample app and tests set it). Styles set after the change use it.
     */
    public static void setDensity(float d) {
        if (d > 0 && d != density) {
            density = d;
            STYLES.clear();
        }
    }

    /** A style's font and metrics, made once per code: labels set a style for every text. */
    private static final class Style {
        final java.awt.Font font;
        final FontMetrics metrics;
        final java.awt.Font fallback;
        final FontMetrics fallbackMetrics;
        final int size;

        Style(int code) {
            boolean bold = false;
            int px = DEFAULT_SIZE;
            if (code >= 100 && code <= 109) {
                px = LABEL_SIZES[code - 100];
                bold = code <= 101;
            }
            px = Math.max(1, (int) (px * density));
            size = px;
            font = (bold ? BOLD : REGULAR).deriveFont((float) px);
            BufferedImage scratch = new BufferedImage(1, 1, BufferedImage.TYPE_INT_ARGB_PRE);
            Graphics2D g = scratch.createGraphics();
            hints(g);
            metrics = g.getFontMetrics(font);
            fallback = CJK == null ? null : CJK.deriveFont(bold ? java.awt.Font.BOLD : java.awt.Font.PLAIN, (float) px);
            fallbackMetrics = fallback == null ? null : g.getFontMetrics(fallback);
            g.dispose();
        }
    }

    private static final Map<Integer, Style> STYLES = new ConcurrentHashMap<>();

    private void setStyle(int code) {
        // Codes outside the label range all share the default style.
        Style s = STYLES.computeIfAbsent(code >= 100 && code <= 109 ? code : 0, Style::new);
        font = s.font;
        metrics = s.metrics;
        fallback = s.fallback;
        fallbackMetrics = s.fallbackMetrics;
        size = s.size;
    }

    /** Whether the code point at i needs the fallback face. */
    private boolean needsFallback(String text, int i) {
        return fallback != null && !font.canDisplay(text.codePointAt(i)) && fallback.canDisplay(text.codePointAt(i));
    }

    /** End of the run of one face that starts at i (never beyond end). */
    private int runEnd(String text, int i, int end) {
        boolean fb = needsFallback(text, i);
        int j = i;
        while (j < end && needsFallback(text, j) == fb) j += Character.charCount(text.codePointAt(j));
        return Math.min(j, end);
    }

    private static void hints(Graphics2D g) {
        g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
        g.setRenderingHint(RenderingHints.KEY_FRACTIONALMETRICS, RenderingHints.VALUE_FRACTIONALMETRICS_OFF);
    }

    public void sys_ftcreate() {
        com.quorbel.sdk.host.CreateFault.check(this);
        count("sys_ftcreate");
    }

    public void sys_ftdestroy() {
        count("sys_ftdestroy");
        target = null;
    }

    public void sys_ftsetstyle(int style) {
        count("sys_ftsetstyle");
        setStyle(style);
    }

    public int sys_ftgetheight() {
        return metrics.getHeight();
    }

    public int sys_ftgetfontsize() {
        return size;
    }

    private int width(String text, int end) {
        int w = 0;
        for (int i = 0; i < end; ) {
            int j = runEnd(text, i, end);
            w += (needsFallback(text, i) ? fallbackMetrics : metrics).stringWidth(text.substring(i, j));
            i = j;
        }
        return w;
    }

    /**
     * Width of the text (its first len units); with maxWidth above 0 only as
     * many units as fit into maxWidth are measured, and their count is kept
     * for sys_ftgetPnFits. A surrogate pair is never split.
     */
    public int sys_ftmeasuretext(String text, int len, int maxWidth) {
        count("sys_ftmeasuretext");
        pnFits = 0;
        if (text == null) return 0;
        int n = len > 0 ? Math.min(len, text.length()) : text.length();
        int full = width(text, n);
        if (maxWidth <= 0 || full <= maxWidth) {
            pnFits = n;
            return full;
        }
        // Prefix widths grow with the prefix: find the longest prefix that fits.
        int lo = 0, hi = n;
        while (lo < hi) {
            int mid = (lo + hi + 1) >>> 1;
            if (width(text, mid) <= maxWidth) lo = mid; else hi = mid - 1;
        }
        if (lo > 0 && lo < n && Character.isHighSurrogate(text.charAt(lo - 1))) lo--;
        pnFits = lo;
        return width(text, lo);
    }

    public int sys_ftgetPnFits() {
        count("sys_ftgetPnFits");
        return pnFits;
    }

    public void sys_ftdrawbegin(Image image) {
        target = image;
    }

    public void sys_ftdrawtext(Image image, int x, int y, String text, int r, int g, int b) {
        count("sys_ftdrawtext");
        draw(image, x, y, text, r, g, b);
    }

    public void sys_ftdrawtext2(int x, int y, String text, int r, int g, int b) {
        count("sys_ftdrawtext2");
        draw(target, x, y, text, r, g, b);
    }

    /** Draws the text with its top-left corner at (x, y), composed over the image's pixels. */
    private void draw(Image image, int x, int y, String text, int r, int g, int b) {
        if (image == null || text == null || text.isEmpty()) return;
        HostBitmap bm = image.bitmap();
        if (bm == null) return;
        int baseline = y + metrics.getAscent();
        Color colour = new Color(clamp(r), clamp(g), clamp(b));
        int pen = x;
        for (int i = 0, end = text.length(); i < end; ) {
            int j = runEnd(text, i, end);
            boolean fb = needsFallback(text, i);
            String run = text.substring(i, j);
            drawRun(bm, fb ? fallback : font, pen, baseline, run, colour);
            pen += (fb ? fallbackMetrics : metrics).stringWidth(run);
            i = j;
        }
    }

    private static void drawRun(HostBitmap bm, java.awt.Font face, int x, int baseline, String run, Color colour) {
        GlyphVector gv = face.createGlyphVector(FRC, run);
        Rectangle ink = gv.getPixelBounds(FRC, x, baseline).intersection(new Rectangle(0, 0, bm.width(), bm.height()));
        if (ink.isEmpty()) return;
        BufferedImage tmp = new BufferedImage(ink.width, ink.height, BufferedImage.TYPE_INT_ARGB_PRE);
        Graphics2D g2 = tmp.createGraphics();
        hints(g2);
        g2.setColor(colour);
        g2.drawGlyphVector(gv, x - ink.x, baseline - ink.y);
        g2.dispose();
        int[] px = ((DataBufferInt) tmp.getRaster().getDataBuffer()).getData();
        bm.blendOver(ink.x, ink.y, ink.width, ink.height, px);
    }

    private static int clamp(int v) {
        return v < 0 ? 0 : Math.min(v, 255);
    }
}
