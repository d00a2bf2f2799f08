package com.quorbel.sdk.host;

/**
 * The GL surface a GLSurfaceView gives its renderer, offscreen: an EGL
 * surfaceless pbuffer with an OpenGL ES 2 context, made current on the thread
 * that creates it. Its natives live in the sample app's own host library
 * (libquorbel_apphost.so), which the app loads before creating one.
 */
public final class OffscreenGl {
    private int id;
    private final int width;
    private final int height;

    private OffscreenGl(int id, int width, int height) {
        this.id = id;
        this.width = width;
        this.height = height;
    }

    /** A context current on the calling thread; throws when EGL cannot make one. */
    public static OffscreenGl create(int width, int height) {
        int id = nativeCreate(width, height);
        if (id == 0) throw new IllegalStateException("no offscreen GL context: " + nativeLastError());
        return new OffscreenGl(id, width, height);
    }

    public int width() {
        return width;
    }

    public int height() {
        return height;
    }

    /** Binds the context to the calling thread. */
    public boolean makeCurrent() {
        return id != 0 && nativeMakeCurrent(id);
    }

    /** Unbinds the context from the calling thread. */
    public void release() {
        if (id != 0) nativeRelease(id);
    }

    /** Writes the surface's pixels as a PNG file (parent folders made); false with lastError() set. */
    public boolean readPixelsToPng(String path) {
        return id != 0 && nativeReadPixelsToPng(id, path);
    }

    public void destroy() {
        if (id != 0) nativeDestroy(id);
        id = 0;
    }

    /** Why the last create or read-back failed. */
    public static String lastError() {
        return nativeLastError();
    }

    private static native int nativeCreate(int width, int height);
    private static native boolean nativeMakeCurrent(int id);
    private static native void nativeRelease(int id);
    private static native boolean nativeReadPixelsToPng(int id, String path);
    private static native void nativeDestroy(int id);
    private static native String nativeLastError();
}
