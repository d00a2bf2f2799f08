package com.quorbel.sdk.host;

import java.io.IOException;
import java.io.InputStream;
import java.net.HttpURLConnection;
import java.net.URL;

/**
 * The JDK's own HTTP client, for benchmarks that compare the library's pool
 * with plain requests made in the same process.
 */
public final class HttpBenchClient {
    private HttpBenchClient() {}

    /** GETs url n times one after another; the total of body bytes, -1 on a failure. */
    public static long getMany(String url, int n) {
        long total = 0;
        byte[] buf = new byte[16384];
        try {
            for (int i = 0; i < n; i++) {
                HttpURLConnection c = (HttpURLConnection) new URL(url).openConnection();
                c.setRequestProperty("Accept-Encoding", "gzip");
                try (InputStream in = c.getInputStream()) {
                    for (int r; (r = in.read(buf)) > 0; ) total += r;
                }
                if (c.getResponseCode() != 200) return -1;
            }
        } catch (IOException e) {
            return -1;
        }
        return total;
    }
}
