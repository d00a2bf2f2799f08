package com.quorbel.sdk.api;

import java.util.Random;

/** The host's random numbers: non-negative ints, reseeded by sys_srand. */
public final class Rand {
    private static Random random = new Random();

    private Rand() {}

    public static synchronized int sys_rand() {
        return random.nextInt() & 0x7fffffff;
    }

    public static synchronized void sys_srand(int seed) {
        random = new Random(seed);
    }
}
