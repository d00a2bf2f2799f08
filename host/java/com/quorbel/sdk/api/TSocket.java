package com.quorbel.sdk.api;

import com.quorbel.sdk.host.MainLooper;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.Inet4Address;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.PortUnreachableException;
import java.net.Socket;
import java.net.UnknownHostException;
import java.util.Arrays;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.RejectedExecutionException;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * A real socket over java.net. Requests (resolve, connect, send, shut down)
 * run in order on the socket's own worker thread; a reader thread delivers
 * what arrives. Every outcome is posted to the main looper and dropped there
 * once the socket is closed.
 *
 * Kinds: 0 stream, 1 datagram; 2 (the sync client's) is a stream too.
 * Failure codes of event 4: 0 the address cannot be resolved; 1 the
 * connection cannot be made (refused, unreachable, timed out); 2 the
 * connection failed or ended (closed by the peer, reset, a send or receive
 * error, a request the socket's state does not allow). A datagram that finds
 * no listener comes back as 1, as a refused stream connection does.
 */
public class TSocket {
    public static final int EV_RESOLVED = 0;
    public static final int EV_CONNECTED = 1;
    public static final int EV_SENT = 2;
    public static final int EV_RECEIVED = 3;
    public static final int EV_FAILED = 4;
    public static final int FAIL_RESOLVE = 0;
    public static final int FAIL_CONNECT = 1;
    public static final int FAIL_CONNECTION = 2;

    private static final int KIND_DATAGRAM = 1;
    private static final int CONNECT_TIMEOUT_MS = 10000;
    private static final int CHUNK = 65536;
    private static volatile TSocket lastOpened;

    private int handle;
    private int kind;
    private volatile boolean closed;
    private volatile String lastTarget;
    private final AtomicInteger pending = new AtomicInteger();
    private ExecutorService worker;
    private Socket stream;
    private DatagramSocket datagram;
    private static final int DATAGRAM_TURN_MS = 200;

    public TSocket() {}

    /** One request's completion: the busy count drops before its event is queued. */
    private final class Step {
        private boolean finished;

        void finish(Runnable event) {
            if (!finished) {
                finished = true;
                pending.decrementAndGet();
            }
            if (event != null) post(event);
        }
    }

    private interface Job {
        void run(Step step) throws Exception;
    }

    public synchronized void sys_sktopen(int h, int kind) {
        com.quorbel.sdk.host.CreateFault.check(this);
        handle = h;
        this.kind = kind;
        worker = Executors.newSingleThreadExecutor(r -> {
            Thread t = new Thread(r, "TSocket-" + h);
            t.setDaemon(true);
            return t;
        });
        lastOpened = this;
    }

    public void sys_sktconnect(String host, int port) {
        lastTarget = host + ":" + port;
        request(step -> {
            InetAddress address;
            try {
                address = resolve(host);
            } catch (UnknownHostException e) {
                step.finish(failure(FAIL_RESOLVE));
                return;
            }
            if (port < 1 || port > 65535) {
                step.finish(failure(FAIL_CONNECT));
                return;
            }
            if (kind == KIND_DATAGRAM) {
                // A connected datagram socket fixes its destination for sys_sktsend.
                openDatagram(0, address, port);
                step.finish(event(EV_CONNECTED, 0));
                return;
            }
            Socket s = new Socket();
            synchronized (this) {
                if (closed || stream != null) {
                    s.close();
                    step.finish(failure(FAIL_CONNECTION));
                    return;
                }
                stream = s;  // kept at once, so that a close unblocks the connect
            }
            try {
                s.connect(new InetSocketAddress(address, port), CONNECT_TIMEOUT_MS);
                s.setTcpNoDelay(true);
            } catch (IOException e) {
                synchronized (this) {
                    if (stream == s) stream = null;
                }
                closeQuietly(s);
                step.finish(failure(FAIL_CONNECT));
                return;
            }
            // Connected goes out before anything the reader queues.
            step.finish(event(EV_CONNECTED, 0));
            startReader(() -> readStream(s));
        });
    }

    public boolean sys_sktbind(int port) {
        if (kind != KIND_DATAGRAM || port < 0 || port > 65535) return false;
        synchronized (this) {
            if (closed || datagram != null) return false;
        }
        try {
            openDatagram(port);
            return true;
        } catch (IOException e) {
            return false;
        }
    }

    public void sys_sktobtainip(String host) {
        request(step -> {
            String text;
            try {
                text = resolve(host).getHostAddress();
            } catch (UnknownHostException e) {
                step.finish(failure(FAIL_RESOLVE));
                return;
            }
            final int h = handle;
            step.finish(() -> sys_socketEvent(h, EV_RESOLVED, text, 0));
        });
    }

    public void sys_sktsend(byte[] data, int len) {
        final byte[] bytes = clamp(data, len);
        request(step -> {
            if (kind == KIND_DATAGRAM) {
                DatagramSocket d;
                synchronized (this) {
                    d = datagram;
                }
                if (d == null || !d.isConnected()) {
                    step.finish(failure(FAIL_CONNECTION));
                    return;
                }
                d.send(new DatagramPacket(bytes, bytes.length));
                step.finish(event(EV_SENT, bytes.length));
                return;
            }
            Socket s;
            synchronized (this) {
                s = stream;
            }
            if (s == null || !s.isConnected() || s.isOutputShutdown()) {
                step.finish(failure(FAIL_CONNECTION));
                return;
            }
            OutputStream out = s.getOutputStream();
            out.write(bytes);
            out.flush();
            step.finish(event(EV_SENT, bytes.length));
        });
    }

    public void sys_sktsendto(String host, int port, byte[] data, int len) {
        lastTarget = host + ":" + port;
        final byte[] bytes = clamp(data, len);
        request(step -> {
            if (kind != KIND_DATAGRAM) {
                step.finish(failure(FAIL_CONNECTION));
                return;
            }
            InetAddress address;
            try {
                address = resolve(host);
            } catch (UnknownHostException e) {
                step.finish(failure(FAIL_RESOLVE));
                return;
            }
            if (port < 1 || port > 65535) {
                step.finish(failure(FAIL_CONNECT));
                return;
            }
            openDatagram(0).send(new DatagramPacket(bytes, bytes.length, address, port));
            step.finish(event(EV_SENT, bytes.length));
        });
    }

    /** Ends our sending half after the queued sends; what the peer still sends arrives. */
    public void sys_sktshutdown() {
        request(step -> {
            Socket s;
            synchronized (this) {
                s = stream;
            }
            if (s != null && s.isConnected() && !s.isOutputShutdown()) s.shutdownOutput();
        });
    }

    /** True while a resolve, connect or send is under way. */
    public boolean sys_sktisbusy() {
        return pending.get() > 0;
    }

    public void sys_sktclose() {
        Socket s;
        DatagramSocket d;
        ExecutorService w;
        synchronized (this) {
            closed = true;
            s = stream;
            d = datagram;
            w = worker;
            stream = null;
            datagram = null;
        }
        closeQuietly(s);
        if (d != null) d.close();
        if (w != null) w.shutdownNow();
        if (lastOpened == this) lastOpened = null;
    }

    /** The socket opened last and not yet closed (for test feeds). */
    public static TSocket lastOpened() {
        return lastOpened;
    }

    public int handle() {
        return handle;
    }

    /** "host:port" of the last connect or sendto, as the library passed them. */
    public String lastTarget() {
        return lastTarget;
    }

    private void request(Job job) {
        ExecutorService w;
        synchronized (this) {
            w = worker;
            if (closed || w == null) return;
            pending.incrementAndGet();
        }
        try {
            w.execute(() -> {
                Step step = new Step();
                try {
                    if (!closed) job.run(step);
                } catch (Exception e) {
                    step.finish(failure(FAIL_CONNECTION));
                } finally {
                    step.finish(null);
                }
            });
        } catch (RejectedExecutionException e) {
            pending.decrementAndGet();
        }
    }

    private DatagramSocket openDatagram(int port) throws IOException {
        return openDatagram(port, null, 0);
    }

    /**
     * The socket's one datagram socket, made on first use; connected to
     * target when one is given. The JDK's connect waits for a receive that is
     * under way, so a new socket is connected before its reader starts, and
     * the reader's receives time out now and then to let a later connect in.
     */
    private DatagramSocket openDatagram(int port, InetAddress target, int targetPort) throws IOException {
        synchronized (this) {
            if (closed) throw new IOException("closed");
            if (datagram != null) {
                if (target != null) datagram.connect(target, targetPort);
                return datagram;
            }
            DatagramSocket d = new DatagramSocket(port);
            if (target != null) d.connect(target, targetPort);
            datagram = d;
            startReader(() -> readDatagrams(d));
            return d;
        }
    }

    private void readStream(Socket s) {
        byte[] buf = new byte[CHUNK];
        try {
            InputStream in = s.getInputStream();
            while (!closed) {
                int n = in.read(buf);
                if (n < 0) {
                    post(failure(FAIL_CONNECTION));  // closed by the peer
                    return;
                }
                post(received(Arrays.copyOf(buf, n)));
            }
        } catch (IOException e) {
            if (!closed) post(failure(FAIL_CONNECTION));
        }
    }

    private void readDatagrams(DatagramSocket d) {
        byte[] buf = new byte[CHUNK];
        DatagramPacket p = new DatagramPacket(buf, buf.length);
        try {
            d.setSoTimeout(DATAGRAM_TURN_MS);
        } catch (IOException e) {
            if (!closed) post(failure(FAIL_CONNECTION));
            return;
        }
        while (!closed) {
            try {
                p.setLength(buf.length);
                d.receive(p);
                post(received(Arrays.copyOf(buf, p.getLength())));
            } catch (java.net.SocketTimeoutException e) {
                // a turn without data: lets a waiting connect take the socket
            } catch (PortUnreachableException e) {
                post(failure(FAIL_CONNECT));  // an earlier datagram found nobody; keep listening
            } catch (IOException e) {
                if (!closed) post(failure(FAIL_CONNECTION));
                return;
            }
        }
    }

    private void startReader(Runnable r) {
        Thread t = new Thread(r, "TSocket-" + handle + "-read");
        t.setDaemon(true);
        t.start();
    }

    private static InetAddress resolve(String host) throws UnknownHostException {
        // An empty name would mean the loopback address to Java; here it is no name.
        if (host == null || host.isEmpty()) throw new UnknownHostException("no host");
        InetAddress[] all = InetAddress.getAllByName(host);
        for (InetAddress a : all) {
            if (a instanceof Inet4Address) return a;
        }
        return all[0];
    }

    private static byte[] clamp(byte[] data, int len) {
        if (data == null) return new byte[0];
        return Arrays.copyOf(data, Math.max(0, Math.min(len, data.length)));
    }

    private static void closeQuietly(Socket s) {
        if (s == null) return;
        try {
            s.close();
        } catch (IOException e) {
            // nothing left to do
        }
    }

    private void post(Runnable r) {
        MainLooper.post(() -> {
            if (!closed) r.run();
        });
    }

    private Runnable event(int ev, int value) {
        final int h = handle;
        return () -> sys_socketEvent(h, ev, value, 0);
    }

    private Runnable failure(int code) {
        return event(EV_FAILED, code);
    }

    private Runnable received(byte[] bytes) {
        final int h = handle;
        return () -> sys_socketEvent(h, EV_RECEIVED, bytes.length, bytes);
    }

    public native void sys_socketEvent(int h, int event, int a, int b);

    public native void sys_socketEvent(int h, int event, String text, int value);

    public native void sys_socketEvent(int h, int event, int len, byte[] data);
}
