package com.quorbel.sdk.mapnavictrl;

import java.lang.reflect.Array;
import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;

/**
 * What the adapters received, one line per call, for tests and the sample app:
 * "Method(arg, arg, ...)" with objects shown field by field in declaration order.
 * A call is kept as it came and described when the lines are taken, so an
 * adapter call costs the app no more than handing on its arguments.
 */
public final class AdapterLog {
    private record Call(String method, Object[] args) {}

    private static final List<Call> lines = new ArrayList<>();
    private static final List<Listener> listeners = new ArrayList<>();
    private static boolean throwNext;

    /** Told of every adapter call, on the thread that made it. */
    public interface Listener {
        void onCall(String method, Object[] args);
    }

    private AdapterLog() {}

    public static synchronized void addListener(Listener l) {
        listeners.add(l);
    }

    public static synchronized void removeListener(Listener l) {
        listeners.remove(l);
    }

    static void record(String method, Object... args) {
        List<Listener> copy;
        boolean fail;
        synchronized (AdapterLog.class) {
            lines.add(new Call(method, args));
            copy = new ArrayList<>(listeners);
            fail = throwNext;
            throwNext = false;
        }
        for (Listener l : copy) l.onCall(method, args);
        if (fail) throw new IllegalStateException("adapter failed on purpose");
    }

    /** The next adapter call records itself, then throws (a faulty listener). */
    public static synchronized void throwOnNextCall() {
        throwNext = true;
    }

    /** The lines recorded since the last take, joined with newlines; clears them. */
    public static synchronized String take() {
        StringBuilder sb = new StringBuilder();
        for (Call c : lines) {
            if (sb.length() > 0) sb.append('\n');
            sb.append(c.method()).append('(');
            for (int i = 0; i < c.args().length; i++) {
                if (i > 0) sb.append(", ");
                describe(sb, c.args()[i]);
            }
            sb.append(')');
        }
        lines.clear();
        return sb.toString();
    }

    public static synchronized int count() {
        return lines.size();
    }

    public static String describe(Object o) {
        StringBuilder sb = new StringBuilder();
        describe(sb, o);
        return sb.toString();
    }

    private static void describe(StringBuilder sb, Object o) {
        if (o == null) {
            sb.append("null");
        } else if (o instanceof String) {
            sb.append('"').append(o).append('"');
        } else if (o instanceof Number || o instanceof Boolean || o instanceof Character) {
            sb.append(o);
        } else if (o instanceof byte[]) {
            byte[] bytes = (byte[]) o;
            sb.append('[');
            for (int i = 0; i < bytes.length; i++) {
                if (i > 0) sb.append(", ");
                sb.append(bytes[i]);
            }
            sb.append(']');
        } else if (o.getClass().isArray()) {
            sb.append('[');
            for (int i = 0, n = Array.getLength(o); i < n; i++) {
                if (i > 0) sb.append(", ");
                describe(sb, Array.get(o, i));
            }
            sb.append(']');
        } else {
            sb.append(o.getClass().getSimpleName()).append('{');
            boolean first = true;
            for (Field f : FIELDS.get(o.getClass())) {
                if (!first) sb.append(", ");
                first = false;
                sb.append(f.getName()).append('=');
                try {
                    describe(sb, f.get(o));
                } catch (ReflectiveOperationException | RuntimeException e) {
                    sb.append('?');
                }
            }
            sb.append('}');
        }
    }

    // Instance fields in declaration order, made accessible once per class:
    // navigation reports come with every position.
    private static final ClassValue<Field[]> FIELDS = new ClassValue<Field[]>() {
        @Override
        protected Field[] computeValue(Class<?> type) {
            List<Field> kept = new ArrayList<>();
            for (Field f : type.getDeclaredFields()) {
                if (Modifier.isStatic(f.getModifiers())) continue;
                try {
                    f.setAccessible(true);
                } catch (RuntimeException e) {
                    // f.get then fails and the field shows as '?'
                }
                kept.add(f);
            }
            return kept.toArray(new Field[0]);
        }
    };
}
