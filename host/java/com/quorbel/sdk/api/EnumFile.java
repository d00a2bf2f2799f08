package com.quorbel.sdk.api;

import com.quorbel.sdk.host.HostRoots;
import java.io.File;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/** Enumeration of the files (kind false) or subfolders (kind true) of one folder. */
public class EnumFile {
    private List<String> names = new ArrayList<>();
    private int next;

    public EnumFile() {}

    public void sys_fenumstart(String dir, boolean folders) {
        com.quorbel.sdk.host.CreateFault.check(this);
        names = new ArrayList<>();
        next = 0;
        File d = HostRoots.resolve(dir);
        if (d == null) return;
        File[] list = d.listFiles();
        if (list == null) return;
        Arrays.sort(list);
        for (File f : list) {
            if (folders ? f.isDirectory() : f.isFile()) names.add(f.getName());
        }
    }

    public String sys_fenumnext() {
        return next < names.size() ? names.get(next++) : null;
    }

    public void sys_fenumend() {
        names = new ArrayList<>();
        next = 0;
    }
}
