package com.quorbel.sdk.api;

import com.quorbel.sdk.host.HostRoots;
import java.io.File;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.sql.ResultSetMetaData;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.Locale;
import java.util.Properties;

/**
 * The application database: one SQLite file under the data root, opened through
 * the sqlite-jdbc driver. Statements come from scripts as SQL text; each call
 * runs exactly one statement and can reach no file but the database itself
 * (no ATTACH, hence no VACUUM, which attaches a scratch database; no
 * extensions; none of the driver's own "backup"/"restore" commands). Query answers are JSON: an array with one
 * object per row, keyed by column label (integers and reals as numbers, text as
 * strings, blobs as lower-case hex strings, NULL as null).
 */
public class DBHelper {
    /** The database file, relative to the data root "fs1:/". */
    public static final String FILE = "fs1:/app.db";

    private Connection conn;

    public DBHelper() {}

    public synchronized void ov_dbopen() {
        if (conn != null) return;
        File f = HostRoots.resolve(FILE);
        Properties p = new Properties();
        // Attached databases are the one way SQL text could open other files
        // (ATTACH, VACUUM INTO); plain VACUUM needs one too and is refused with them.
        p.setProperty("limit_attached", "0");
        p.setProperty("enable_load_extension", "false");
        try {
            conn = DriverManager.getConnection("jdbc:sqlite:" + f.getAbsolutePath(), p);
        } catch (SQLException e) {
            conn = null;
        }
    }

    public synchronized boolean ov_dbexecSQL(String sql) {
        if (conn == null || !allowed(sql)) return false;
        try (Statement st = conn.createStatement()) {
            st.execute(sql);
            return true;
        } catch (SQLException e) {
            return false;
        }
    }

    /** The rows as JSON ("[]" for a statement without rows), or null on any failure. */
    public synchronized String ov_dbQuery(String sql) {
        if (conn == null || !allowed(sql)) return null;
        try (Statement st = conn.createStatement()) {
            StringBuilder out = new StringBuilder("[");
            if (st.execute(sql)) {
                try (ResultSet rs = st.getResultSet()) {
                    ResultSetMetaData md = rs.getMetaData();
                    int cols = md.getColumnCount();
                    boolean firstRow = true;
                    while (rs.next()) {
                        if (!firstRow) out.append(',');
                        firstRow = false;
                        out.append('{');
                        for (int c = 1; c <= cols; c++) {
                            if (c > 1) out.append(',');
                            jsonString(out, md.getColumnLabel(c));
                            out.append(':');
                            jsonValue(out, rs.getObject(c));
                        }
                        out.append('}');
                    }
                }
            }
            return out.append(']').toString();
        } catch (SQLException e) {
            return null;
        }
    }

    public synchronized void ov_dbclose() {
        if (conn == null) return;
        try {
            conn.close();
        } catch (SQLException e) {
            // the connection is dropped either way
        }
        conn = null;
    }

    private static boolean allowed(String sql) {
        if (sql == null) return false;
        // The driver treats text starting with these words as its own file copy commands.
        String head = sql.stripLeading().toLowerCase(Locale.ROOT);
        if (head.startsWith("backup") || head.startsWith("restore")) return false;
        return singleStatement(sql);
    }

    /**
     * True when the text holds at most one statement: after its terminating ';'
     * only blanks, comments and further ';' may follow. Literals, quoted names and
     * comments are skipped, and the ';' inside a trigger's BEGIN ... END body do
     * not end the statement.
     */
    static boolean singleStatement(String sql) {
        int n = sql.length();
        int i = 0;
        int word = 0;
        boolean maybeTrigger = false, trigger = false, body = false, bodyDone = false, ended = false;
        int caseDepth = 0;
        while (i < n) {
            char c = sql.charAt(i);
            if (Character.isWhitespace(c)) {
                i++;
            } else if (c == '-' && i + 1 < n && sql.charAt(i + 1) == '-') {
                int e = sql.indexOf('\n', i);
                i = e < 0 ? n : e + 1;
            } else if (c == '/' && i + 1 < n && sql.charAt(i + 1) == '*') {
                int e = sql.indexOf("*/", i + 2);
                i = e < 0 ? n : e + 2;
            } else if (ended) {
                if (c != ';') return false;
                i++;
            } else if (c == '\'' || c == '"' || c == '`') {
                i = skipQuoted(sql, i, c);
            } else if (c == '[') {
                int e = sql.indexOf(']', i + 1);
                i = e < 0 ? n : e + 1;
            } else if (Character.isLetter(c) || c == '_' || c > 0x7F) {
                int s = i;
                while (i < n && (Character.isLetterOrDigit(sql.charAt(i)) || sql.charAt(i) == '_'
                        || sql.charAt(i) == '$' || sql.charAt(i) > 0x7F)) {
                    i++;
                }
                String w = sql.substring(s, i).toUpperCase(Locale.ROOT);
                if (word == 0) {
                    maybeTrigger = w.equals("CREATE");
                } else if (maybeTrigger && !trigger) {
                    if (w.equals("TRIGGER")) trigger = true;
                    else if (!(word == 1 && (w.equals("TEMP") || w.equals("TEMPORARY")))) maybeTrigger = false;
                } else if (trigger && !bodyDone) {
                    if (!body) {
                        body = w.equals("BEGIN");
                    } else if (w.equals("CASE")) {
                        caseDepth++;
                    } else if (w.equals("END")) {
                        if (caseDepth > 0) caseDepth--;
                        else bodyDone = true;
                    }
                }
                word++;
            } else if (c == ';') {
                if (!trigger || bodyDone || !body) ended = true;
                i++;
            } else {
                i++;
            }
        }
        return true;
    }

    private static int skipQuoted(String s, int i, char q) {
        int n = s.length();
        i++;
        while (i < n) {
            if (s.charAt(i) == q) {
                if (i + 1 < n && s.charAt(i + 1) == q) {
                    i += 2;  // doubled quote inside the literal
                    continue;
                }
                return i + 1;
            }
            i++;
        }
        return n;
    }

    private static void jsonValue(StringBuilder out, Object v) {
        if (v == null) {
            out.append("null");
        } else if (v instanceof Integer || v instanceof Long || v instanceof Short || v instanceof Byte) {
            out.append(((Number) v).longValue());
        } else if (v instanceof Number) {
            double d = ((Number) v).doubleValue();
            if (Double.isNaN(d) || Double.isInfinite(d)) out.append("null");
            else out.append(Double.toString(d));
        } else if (v instanceof byte[]) {
            byte[] b = (byte[]) v;
            out.append('"');
            for (byte x : b) out.append(Character.forDigit((x >> 4) & 15, 16)).append(Character.forDigit(x & 15, 16));
            out.append('"');
        } else {
            jsonString(out, v.toString());
        }
    }

    private static void jsonString(StringBuilder out, String s) {
        out.append('"');
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                default:
                    // Controls and surrogates are escaped, so the native side's
                    // modified UTF-8 copy is plain UTF-8 that any JSON parser takes.
                    if (c < 0x20 || Character.isSurrogate(c)) out.append(String.format("\\u%04x", (int) c));
                    else out.append(c);
            }
        }
        out.append('"');
    }
}
