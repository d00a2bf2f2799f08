package com.quorbel.sdk.api;

import com.quorbel.sdk.host.HostActivity;
import com.quorbel.sdk.host.HostClock;
import com.quorbel.sdk.host.HttpTimeout;
import com.quorbel.sdk.host.HttpTrace;
import com.quorbel.sdk.host.MainLooper;
import java.io.BufferedInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetSocketAddress;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * The host's HTTP client: one request at a time per object, HTTP/1.1 over a
 * plain socket (kept alive for the next request to the same host and port),
 * run on an I/O thread. Its events reach the library on the main looper, in
 * this order for every request:
 *
 *   1 started (0, 0)
 *   2 status (status code, content length or -1 when it is not known:
 *     chunked, close-delimited or compressed bodies; 302 passes its Location
 *     text instead of a length)
 *   6 the body is compressed (gzip or zlib) and the library must inflate it
 *   3 body bytes (count, bytes), as they are read
 *   4 completed (0, 0)
 * or, at any point after 1, a final
 *   5 failed (reason, code): reason 1 the request could not be made or
 *     connected (code 600: not a usable http URL; 602: host unknown or
 *     connection refused), 3 time-out (700), 4 the connection broke or the
 *     body was cut short (701), 5 the response is malformed (703).
 *
 * Redirects are not followed: the status and its location go to the library.
 * The first time-out bounds the time from the start to the end of the
 * response headers, the second how long the body may stay silent; 0 means no
 * limit. Both run on the host clock. After a cancel, a new request or destroy,
 * no further event of the old request is delivered.
 */
public class Http {
    static final int REASON_CONNECT = 1;
    static final int REASON_TIMEOUT = 3;
    static final int REASON_BROKEN = 4;
    static final int REASON_MALFORMED = 5;
    static final int ERR_BAD_URL = 600;
    static final int ERR_CONNECT = 602;
    static final int ERR_TIMEOUT = 700;
    static final int ERR_BROKEN = 701;
    static final int ERR_MALFORMED = 703;

    private static final int PIECE = 16384;
    private static final int MAX_LINE = 65536;
    private static final int MAX_HEADERS = 256;

    private static final ExecutorService IO = Executors.newCachedThreadPool(r -> {
        Thread t = new Thread(r, "http-io");
        t.setDaemon(true);
        return t;
    });

    private int handle;
    private final LinkedHashMap<String, String> headers = new LinkedHashMap<>();
    private int timeout1 = 30000;
    private int timeout2 = 30000;
    private Exchange current;
    private boolean destroyed;
    private Socket idleSocket;
    private String idleKey;

    public Http() {}

    public void sys_httpcreate(int h) {
        com.quorbel.sdk.host.CreateFault.check(this);
        handle = h;
        HttpTrace.log(h, "create");
    }

    public synchronized boolean sys_httpaddheader(String name, String value) {
        HttpTrace.log(handle, "header " + name + ": " + value);
        if (!validName(name) || !validValue(value)) return false;
        headers.put(name, value);
        return true;
    }

    public synchronized void sys_httpremoveheader(String name) {
        HttpTrace.log(handle, "remove " + name);
        if (name != null) headers.remove(name);
    }

    public synchronized void sys_httpsettimeout(int t1, int t2) {
        HttpTrace.log(handle, "timeout " + t1 + " " + t2);
        timeout1 = t1;
        timeout2 = t2;
    }

    public boolean sys_httpget(String url) {
        HttpTrace.log(handle, "get " + url);
        return start("GET", null, url, null);
    }

    public boolean sys_httppost(String contentType, String url, byte[] body) {
        HttpTrace.log(handle, "post " + contentType + " " + url + " " + (body == null ? 0 : body.length));
        return start("POST", contentType, url, body == null ? new byte[0] : body);
    }

    /** Stops the running request without a further event and drops the headers. */
    public void sys_httpcancel() {
        Exchange old;
        synchronized (this) {
            HttpTrace.log(handle, "cancel");
            old = current;
            current = null;
            headers.clear();
        }
        if (old != null) old.cancel();
    }

    public void sys_httpdestroy() {
        Exchange old;
        Socket idle;
        synchronized (this) {
            HttpTrace.log(handle, "destroy");
            destroyed = true;
            old = current;
            current = null;
            headers.clear();
            idle = idleSocket;
            idleSocket = null;
            idleKey = null;
        }
        if (old != null) old.cancel();
        closeQuietly(idle);
    }

    public native void sys_httpEvent(int h, int event, int value, int data);

    public native void sys_httpEvent(int h, int event, int value, byte[] data);

    public native void sys_httpEvent(int h, int event, int value, String text);

    private boolean start(String method, String contentType, String url, byte[] body) {
        Exchange ex;
        Exchange old;
        synchronized (this) {
            if (destroyed || url == null) return false;
            ex = new Exchange(method, contentType, url, body, new LinkedHashMap<>(headers), timeout1, timeout2);
            old = current;
            current = ex;
        }
        if (old != null) old.cancel();
        ex.start();
        return true;
    }

    private synchronized Socket takeIdle(String key) {
        Socket s = idleSocket;
        idleSocket = null;
        String k = idleKey;
        idleKey = null;
        if (s != null && !key.equals(k)) {
            closeQuietly(s);
            s = null;
        }
        return s;
    }

    private void giveIdle(String key, Socket s) {
        Socket old;
        synchronized (this) {
            if (destroyed) {
                old = s;
            } else {
                old = idleSocket;
                idleSocket = s;
                idleKey = key;
            }
        }
        closeQuietly(old);
    }

    private static void closeQuietly(Socket s) {
        if (s == null) return;
        try {
            s.close();
        } catch (IOException ignored) {
            // nothing left to release
        }
    }

    private static boolean validName(String name) {
        if (name == null || name.isEmpty()) return false;
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            if (c <= ' ' || c >= 0x7F || c == ':') return false;
        }
        return true;
    }

    private static boolean validValue(String value) {
        if (value == null) return false;
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            if (c == '\r' || c == '\n' || c == 0) return false;
        }
        return true;
    }

    /** The request could not be made; reported with the code, never sent. */
    private static final class BadUrl extends Exception {
        BadUrl(String m) {
            super(m);
        }
    }

    /** The peer broke the protocol. */
    private static final class Malformed extends IOException {
        Malformed(String m) {
            super(m);
        }
    }

    /** Host, port and request target of an http URL. */
    private static final class Target {
        String host;
        int port;
        String path;
        String hostHeader;

        String key() {
            return host + ":" + port;
        }

        static Target parse(String url) throws BadUrl {
            if (url.length() < 7 || !url.substring(0, 7).equalsIgnoreCase("http://")) throw new BadUrl("not http");
            String rest = url.substring(7);
            int hash = rest.indexOf('#');
            if (hash >= 0) rest = rest.substring(0, hash);
            int end = rest.length();
            for (int i = 0; i < rest.length(); i++) {
                char c = rest.charAt(i);
                if (c == '/' || c == '?') {
                    end = i;
                    break;
                }
            }
            String authority = rest.substring(0, end);
            String path = rest.substring(end);
            if (path.isEmpty()) path = "/";
            else if (path.charAt(0) == '?') path = "/" + path;
            if (authority.indexOf('@') >= 0) throw new BadUrl("user info");
            Target t = new Target();
            String portText = null;
            if (authority.startsWith("[")) {
                int close = authority.indexOf(']');
                if (close < 0) throw new BadUrl("bad host");
                t.host = authority.substring(1, close);
                String after = authority.substring(close + 1);
                if (after.startsWith(":")) portText = after.substring(1);
                else if (!after.isEmpty()) throw new BadUrl("bad host");
            } else {
                int colon = authority.indexOf(':');
                t.host = colon >= 0 ? authority.substring(0, colon) : authority;
                if (colon >= 0) portText = authority.substring(colon + 1);
            }
            if (t.host.isEmpty()) throw new BadUrl("no host");
            t.port = 80;
            if (portText != null && !portText.isEmpty()) {
                if (portText.length() > 5) throw new BadUrl("bad port");
                for (int i = 0; i < portText.length(); i++) {
                    if (portText.charAt(i) < '0' || portText.charAt(i) > '9') throw new BadUrl("bad port");
                }
                t.port = Integer.parseInt(portText);
                if (t.port < 1 || t.port > 65535) throw new BadUrl("bad port");
            }
            t.path = encodeTarget(path);
            t.hostHeader = authority.startsWith("[") ? "[" + t.host + "]" : t.host;
            if (t.port != 80) t.hostHeader += ":" + t.port;
            return t;
        }

        // Bytes that cannot stand in a request line are percent-encoded.
        private static String encodeTarget(String path) {
            byte[] bytes = path.getBytes(StandardCharsets.UTF_8);
            StringBuilder sb = new StringBuilder(bytes.length);
            for (byte b : bytes) {
                int v = b & 0xFF;
                if (v <= 0x20 || v >= 0x7F) sb.append(String.format("%%%02X", v));
                else sb.append((char) v);
            }
            return sb.toString();
        }
    }

    /** One request from start to its final event. */
    private final class Exchange implements Runnable {
        final String method;
        final String contentType;
        final String url;
        final byte[] body;
        final Map<String, String> hdrs;
        final int t1;
        final int t2;
        final HttpTimeout timer;
        volatile Socket socket;
        volatile boolean headersDone;
        volatile long startAt;
        volatile long lastActivity;
        private boolean closed;
        private boolean cancelled;
        private boolean counted;

        Exchange(String method, String contentType, String url, byte[] body, Map<String, String> hdrs, int t1, int t2) {
            this.method = method;
            this.contentType = contentType;
            this.url = url;
            this.body = body;
            this.hdrs = hdrs;
            this.t1 = t1;
            this.t2 = t2;
            this.timer = new HttpTimeout(this::checkTimeout);
        }

        void start() {
            startAt = lastActivity = HostClock.now();
            synchronized (this) {
                if (!closed) {
                    counted = true;
                    HostActivity.requestStarted();
                }
            }
            post(1, 0, 0);
            if (t1 > 0) timer.arm(t1);
            IO.execute(this);
        }

        void cancel() {
            synchronized (this) {
                cancelled = true;
                close();
            }
            timer.disarm();
            closeQuietly(socket);
        }

        // Under the exchange's lock: the request is over for the host's count once.
        private void close() {
            if (counted && !closed) HostActivity.requestEnded();
            closed = true;
        }

        synchronized boolean isClosed() {
            return closed;
        }

        // On the main looper, when the armed deadline falls due.
        private void checkTimeout() {
            if (isClosed()) return;
            long now = HostClock.now();
            int limit = headersDone ? t2 : t1;
            if (limit <= 0) return;
            long left = headersDone ? t2 - (now - lastActivity) : t1 - (now - startAt);
            if (left > 0) {
                timer.arm((int) Math.min(left, Integer.MAX_VALUE));
                return;
            }
            if (post(5, REASON_TIMEOUT, ERR_TIMEOUT)) closeQuietly(socket);
        }

        /** Queues an event unless the request is over; true when it was queued. */
        private boolean post(int event, int value, int data) {
            boolean last = event == 4 || event == 5;
            synchronized (this) {
                if (closed) return false;
                if (last) close();
            }
            if (last) timer.disarm();
            MainLooper.post(() -> {
                if (deliverable(last)) sys_httpEvent(handle, event, value, data);
            });
            return true;
        }

        private void postBytes(byte[] bytes) {
            synchronized (this) {
                if (closed) return;
            }
            MainLooper.post(() -> {
                if (deliverable(false)) sys_httpEvent(handle, 3, bytes.length, bytes);
            });
        }

        private void postText(int event, int value, String text) {
            synchronized (this) {
                if (closed) return;
            }
            MainLooper.post(() -> {
                if (deliverable(false)) sys_httpEvent(handle, event, value, text);
            });
        }

        // On the main looper: only the object's live request reaches the library.
        private boolean deliverable(boolean last) {
            synchronized (this) {
                if (cancelled) return false;
            }
            synchronized (Http.this) {
                if (destroyed || current != this) return false;
                if (last) current = null;
            }
            return true;
        }

        private void touch() {
            lastActivity = HostClock.now();
        }

        @Override
        public void run() {
            Target target;
            try {
                target = Target.parse(url);
            } catch (BadUrl e) {
                post(5, REASON_CONNECT, ERR_BAD_URL);
                return;
            }
            Socket s = takeIdle(target.key());
            boolean reused = s != null;
            try {
                while (true) {
                    if (s == null) {
                        s = connect(target);
                        if (s == null) return;
                    }
                    socket = s;
                    if (isClosed()) {
                        closeQuietly(s);
                        return;
                    }
                    int r = exchange(s, target, reused);
                    if (r == RETRY_FRESH) {
                        closeQuietly(s);
                        s = null;
                        reused = false;
                        continue;
                    }
                    if (r == DONE_KEEP && post(4, 0, 0)) giveIdle(target.key(), s);
                    else {
                        if (r == DONE_CLOSE) post(4, 0, 0);
                        closeQuietly(s);
                    }
                    return;
                }
            } catch (Malformed e) {
                closeQuietly(s);
                post(5, REASON_MALFORMED, ERR_MALFORMED);
            } catch (IOException e) {
                closeQuietly(s);
                post(5, REASON_BROKEN, ERR_BROKEN);
            } catch (RuntimeException e) {
                closeQuietly(s);
                post(5, REASON_BROKEN, ERR_BROKEN);
            }
        }

        private Socket connect(Target t) {
            Socket s = new Socket();
            socket = s;
            if (isClosed()) {
                closeQuietly(s);
                return null;
            }
            try {
                InetSocketAddress addr = new InetSocketAddress(t.host, t.port);
                if (addr.isUnresolved()) throw new IOException("unknown host " + t.host);
                s.setTcpNoDelay(true);
                s.connect(addr);
                return s;
            } catch (IOException | RuntimeException e) {
                closeQuietly(s);
                post(5, REASON_CONNECT, ERR_CONNECT);
                return null;
            }
        }

        private static final int RETRY_FRESH = 0;
        private static final int DONE_KEEP = 1;
        private static final int DONE_CLOSE = 2;
        private static final int ABANDONED = 3;

        private int exchange(Socket s, Target t, boolean reused) throws IOException {
            InputStream in;
            try {
                OutputStream out = s.getOutputStream();
                out.write(requestHead(t));
                if (body != null && body.length > 0) out.write(body);
                out.flush();
                in = new BufferedInputStream(s.getInputStream(), PIECE);
            } catch (IOException e) {
                if (isClosed()) return ABANDONED;
                if (reused) return RETRY_FRESH;
                throw e;
            }
            int status;
            boolean http11;
            List<String[]> resp;
            while (true) {
                String line;
                try {
                    line = readLine(in);
                } catch (IOException e) {
                    if (isClosed()) return ABANDONED;
                    if (reused && !(e instanceof Malformed)) return RETRY_FRESH;
                    throw e;
                }
                if (line == null) {
                    if (isClosed()) return ABANDONED;
                    // A kept-alive connection the server had already dropped.
                    if (reused) return RETRY_FRESH;
                    throw new IOException("closed before the response");
                }
                reused = false;
                touch();
                String[] parts = line.split(" ", 3);
                if (parts.length < 2 || !parts[0].startsWith("HTTP/1.") || parts[1].length() != 3) {
                    throw new Malformed("status line");
                }
                try {
                    status = Integer.parseInt(parts[1]);
                } catch (NumberFormatException e) {
                    throw new Malformed("status code");
                }
                if (status < 100) throw new Malformed("status code");
                http11 = !parts[0].equals("HTTP/1.0");
                resp = readHeaders(in);
                if (status >= 200) break;
                // Interim responses (100 Continue) carry nothing for the library.
            }
            headersDone = true;
            touch();
            if (t2 > 0) timer.arm(t2);
            else timer.disarm();

            boolean noBody = status == 204 || status == 304;
            boolean chunked = false;
            long length = -1;
            if (!noBody) {
                String te = header(resp, "Transfer-Encoding");
                chunked = te != null && te.toLowerCase(Locale.ROOT).contains("chunked");
                if (!chunked) length = contentLength(resp);
            } else {
                length = 0;
            }
            String ce = header(resp, "Content-Encoding");
            String enc = ce == null ? "" : ce.trim().toLowerCase(Locale.ROOT);
            boolean compressed = enc.equals("gzip") || enc.equals("x-gzip") || enc.equals("deflate");
            boolean mayHaveBody = !noBody && (chunked || length != 0);

            if (status == 302) {
                postText(2, status, header(resp, "Location"));
            } else {
                int reported = noBody ? 0 : (compressed || chunked || length < 0 || length > Integer.MAX_VALUE) ? -1 : (int) length;
                post(2, status, reported);
            }
            if (compressed && mayHaveBody) post(6, 0, 0);

            boolean framed = true;
            if (mayHaveBody) {
                if (chunked) readChunked(in);
                else if (length >= 0) readFixed(in, length);
                else {
                    readToEnd(in);
                    framed = false;
                }
            }
            if (isClosed()) return ABANDONED;
            String conn = header(resp, "Connection");
            boolean close = conn != null && conn.toLowerCase(Locale.ROOT).contains("close");
            return framed && http11 && !close ? DONE_KEEP : DONE_CLOSE;
        }

        private byte[] requestHead(Target t) {
            StringBuilder sb = new StringBuilder();
            sb.append(method).append(' ').append(t.path).append(" HTTP/1.1\r\n");
            sb.append("Host: ").append(t.hostHeader).append("\r\n");
            boolean hasEncoding = false;
            boolean hasRange = false;
            boolean hasType = false;
            for (Map.Entry<String, String> e : hdrs.entrySet()) {
                String n = e.getKey();
                if (n.equalsIgnoreCase("Accept-Encoding")) hasEncoding = true;
                if (n.equalsIgnoreCase("Range")) hasRange = true;
                if (n.equalsIgnoreCase("Content-Type")) hasType = true;
            }
            // A range of a compressed body could not be inflated on its own.
            if (!hasEncoding && !hasRange) sb.append("Accept-Encoding: gzip\r\n");
            for (Map.Entry<String, String> e : hdrs.entrySet()) {
                String n = e.getKey();
                if (n.equalsIgnoreCase("Content-Length") || n.equalsIgnoreCase("Transfer-Encoding")
                        || n.equalsIgnoreCase("Host")) {
                    continue;
                }
                sb.append(n).append(": ").append(e.getValue()).append("\r\n");
            }
            if (body != null) {
                if (contentType != null && !hasType && validValue(contentType)) {
                    sb.append("Content-Type: ").append(contentType).append("\r\n");
                }
                sb.append("Content-Length: ").append(body.length).append("\r\n");
            }
            sb.append("\r\n");
            return sb.toString().getBytes(StandardCharsets.UTF_8);
        }

        private void readFixed(InputStream in, long length) throws IOException {
            byte[] buf = new byte[PIECE];
            long left = length;
            while (left > 0) {
                int n = in.read(buf, 0, (int) Math.min(left, buf.length));
                if (n < 0) throw new IOException("body cut short");
                if (n == 0) continue;
                left -= n;
                touch();
                postBytes(Arrays.copyOf(buf, n));
            }
        }

        private void readToEnd(InputStream in) throws IOException {
            byte[] buf = new byte[PIECE];
            while (true) {
                int n = in.read(buf, 0, buf.length);
                if (n < 0) return;
                if (n == 0) continue;
                touch();
                postBytes(Arrays.copyOf(buf, n));
            }
        }

        private void readChunked(InputStream in) throws IOException {
            while (true) {
                String line = readLine(in);
                if (line == null) throw new IOException("body cut short");
                int semi = line.indexOf(';');
                String hex = (semi >= 0 ? line.substring(0, semi) : line).trim();
                long size;
                try {
                    if (hex.isEmpty() || hex.length() > 8) throw new NumberFormatException();
                    size = Long.parseLong(hex, 16);
                } catch (NumberFormatException e) {
                    throw new Malformed("chunk size");
                }
                if (size == 0) {
                    readHeaders(in);  // trailers
                    return;
                }
                readFixed(in, size);
                String end = readLine(in);
                if (end == null) throw new IOException("body cut short");
                if (!end.isEmpty()) throw new Malformed("chunk end");
            }
        }
    }

    /** A line without its CR LF; null at the end of the stream before any byte. */
    private static String readLine(InputStream in) throws IOException {
        ByteArrayOutputStream line = new ByteArrayOutputStream(128);
        while (true) {
            int b = in.read();
            if (b < 0) {
                if (line.size() == 0) return null;
                throw new IOException("line cut short");
            }
            if (b == '\n') break;
            if (line.size() >= MAX_LINE) throw new Malformed("line too long");
            line.write(b);
        }
        byte[] bytes = line.toByteArray();
        int n = bytes.length;
        if (n > 0 && bytes[n - 1] == '\r') n--;
        return new String(bytes, 0, n, StandardCharsets.ISO_8859_1);
    }

    private static List<String[]> readHeaders(InputStream in) throws IOException {
        List<String[]> list = new ArrayList<>();
        while (true) {
            String line = readLine(in);
            if (line == null) throw new IOException("headers cut short");
            if (line.isEmpty()) return list;
            if (list.size() >= MAX_HEADERS) throw new Malformed("too many headers");
            int colon = line.indexOf(':');
            if (colon <= 0) throw new Malformed("header line");
            list.add(new String[] {line.substring(0, colon).trim(), line.substring(colon + 1).trim()});
        }
    }

    private static String header(List<String[]> list, String name) {
        for (String[] h : list) {
            if (h[0].equalsIgnoreCase(name)) return h[1];
        }
        return null;
    }

    private static long contentLength(List<String[]> list) throws Malformed {
        long length = -1;
        for (String[] h : list) {
            if (!h[0].equalsIgnoreCase("Content-Length")) continue;
            long v;
            try {
                if (h[1].isEmpty() || h[1].length() > 18 || !h[1].chars().allMatch(c -> c >= '0' && c <= '9')) {
                    throw new NumberFormatException();
                }
                v = Long.parseLong(h[1]);
            } catch (NumberFormatException e) {
                throw new Malformed("content length");
            }
            if (length >= 0 && v != length) throw new Malformed("content length");
            length = v;
        }
        return length;
    }
}
