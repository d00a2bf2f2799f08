package com.quorbel.sdk.api;

import com.quorbel.sdk.host.HostRoots;
import java.io.File;
import java.io.IOException;
import java.io.RandomAccessFile;

/** One open file of the platform file API, over RandomAccessFile. */
public class FileClass {
    private RandomAccessFile raf;
    private File file;

    // A disk fault the tests switch on: below faultRoot (every path when null),
    // writes stop after faultBudget more bytes (negative: no limit) and, when
    // faultReadOnly, nothing opens for writing and no entry is made, moved or removed.
    private static File faultRoot;
    private static long faultBudget = -1;
    private static boolean faultReadOnly;

    public FileClass() {}

    /** Makes writes below the virtual path fail after the given number of bytes (0: every write). */
    public static synchronized void setDiskFault(String path, long writeBytes, boolean readOnly) {
        faultRoot = path == null ? null : HostRoots.resolve(path).getAbsoluteFile();
        faultBudget = writeBytes;
        faultReadOnly = readOnly;
    }

    public static synchronized void clearDiskFault() {
        faultRoot = null;
        faultBudget = -1;
        faultReadOnly = false;
    }

    private static synchronized boolean faulted(File f) {
        if (faultBudget < 0 && !faultReadOnly) return false;
        if (faultRoot == null) return true;
        for (File d = f.getAbsoluteFile(); d != null; d = d.getParentFile())
            if (d.equals(faultRoot)) return true;
        return false;
    }

    private static synchronized boolean refused(File f) {
        return faultReadOnly && faulted(f);
    }

    // How many of n bytes the disk takes now.
    private static synchronized int allowed(File f, int n) {
        if (!faulted(f)) return n;
        if (faultReadOnly) return 0;
        if (faultBudget < 0) return n;
        int take = (int) Math.min(n, faultBudget);
        faultBudget -= take;
        return take;
    }

    /** Modes: 0 read, 1 read and write in place, 2 append, 3 create or empty. */
    public int sys_fopen(String path, int mode) {
        File f = HostRoots.resolve(path);
        if (f == null) return 0;
        if (mode != 0 && refused(f)) return 0;
        file = f;
        try {
            switch (mode) {
                case 0:
                    if (!f.isFile()) return 0;
                    raf = new RandomAccessFile(f, "r");
                    return 1;
                case 1:
                    if (!f.isFile()) return 0;
                    raf = new RandomAccessFile(f, "rw");
                    return 1;
                case 2:
                    if (f.isDirectory()) return 0;
                    raf = new RandomAccessFile(f, "rw");
                    raf.seek(raf.length());
                    return 1;
                case 3:
                    if (f.isDirectory()) return 0;
                    raf = new RandomAccessFile(f, "rw");
                    raf.setLength(0);
                    return 1;
                default:
                    return 0;
            }
        } catch (IOException e) {
            raf = null;
            return 0;
        }
    }

    public void sys_fclose() {
        if (raf == null) return;
        try {
            raf.close();
        } catch (IOException e) {
            // nothing to report: the handle is gone either way
        }
        raf = null;
        file = null;
    }

    public int sys_fread(byte[] buf, int size) {
        if (raf == null || buf == null) return 0;
        try {
            int want = Math.min(size, buf.length);
            int total = 0;
            while (total < want) {
                int n = raf.read(buf, total, want - total);
                if (n <= 0) break;
                total += n;
            }
            return total;
        } catch (IOException e) {
            return 0;
        }
    }

    public int sys_fwrite(byte[] buf, int size) {
        if (raf == null || buf == null) return 0;
        try {
            int n = allowed(file, Math.min(size, buf.length));
            if (n <= 0) return 0;
            raf.write(buf, 0, n);
            return n;
        } catch (IOException e) {
            return 0;
        }
    }

    /** Origins: 0 from start, 1 from end, 2 forward from current, 3 backward from current. */
    public int sys_fseek(int origin, int offset) {
        if (raf == null) return 0;
        try {
            long target;
            switch (origin) {
                case 0: target = offset; break;
                case 1: target = raf.length() + offset; break;
                case 2: target = raf.getFilePointer() + offset; break;
                case 3: target = raf.getFilePointer() - offset; break;
                default: return 0;
            }
            if (target < 0 || target > Integer.MAX_VALUE) return 0;
            raf.seek(target);
            return (int) target;
        } catch (IOException e) {
            return 0;
        }
    }

    public int sys_fchsize(int size) {
        if (raf == null || size < 0) return 0;
        if (refused(file)) return 0;
        try {
            raf.setLength(size);
            return 1;
        } catch (IOException e) {
            return 0;
        }
    }

    public static int sys_fexist(String path) {
        File f = HostRoots.resolve(path);
        return f != null && f.exists() ? 1 : 0;
    }

    public static int sys_fremove(String path) {
        File f = HostRoots.resolve(path);
        return f != null && !refused(f) && f.isFile() && f.delete() ? 1 : 0;
    }

    public static int sys_fmkdir(String path) {
        File f = HostRoots.resolve(path);
        if (f == null) return 0;
        if (f.isDirectory()) return 1;
        return !refused(f) && f.mkdirs() ? 1 : 0;
    }

    public static int sys_frmdir(String path) {
        File f = HostRoots.resolve(path);
        return f != null && !refused(f) && f.isDirectory() && f.delete() ? 1 : 0;
    }

    public static int sys_fgetsize(String path) {
        File f = HostRoots.resolve(path);
        if (f == null || !f.isFile()) return 0;
        return (int) Math.min(f.length(), Integer.MAX_VALUE);
    }

    public static int sys_fdiskexist(String path) {
        File f = HostRoots.resolve(path);
        if (f == null) return 0;
        File dir = f;
        while (dir != null && !dir.exists()) dir = dir.getParentFile();
        return dir != null ? 1 : 0;
    }

    public static int sys_frename(String from, String to) {
        File a = HostRoots.resolve(from);
        File b = HostRoots.resolve(to);
        if (a == null || b == null || !a.exists() || refused(a) || refused(b)) return 0;
        return a.renameTo(b) ? 1 : 0;
    }

    private static File existingAncestor(String path) {
        File f = HostRoots.resolve(path);
        while (f != null && !f.exists()) f = f.getParentFile();
        return f;
    }

    /** Total space of the volume, in kilobytes. */
    public static double sys_fgetspace(String path) {
        File f = existingAncestor(path);
        return f == null ? 0 : f.getTotalSpace() / 1024.0;
    }

    /** Free space of the volume, in megabytes. */
    public static double sys_fgetfreespace(String path) {
        File f = existingAncestor(path);
        return f == null ? 0 : f.getUsableSpace() / 1000000.0;
    }
}
