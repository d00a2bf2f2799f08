package com.quorbel.sdk.api;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * The telephony service. There is no radio here: every Tapi object answers
 * from one process-wide set of values that the tests or the sample app set
 * through the static setters (reset() restores the defaults).
 */
public class Tapi {
    private static final Object LOCK = new Object();
    private static final Map<String, AtomicInteger> CALLS = new ConcurrentHashMap<>();
    private static String mobileId;
    private static String imsi;
    private static String osVersion;
    private static String deviceModel;
    private static String manufacturer;
    private static int netType;
    private static float density;
    private static final List<BaseStationInfo> stations = new ArrayList<>();
    private static WIFIInfo wifi;

    static {
        reset();
    }

    public Tapi() {}

    /** The default device: an id, one cell, one WiFi network. */
    public static void reset() {
        synchronized (LOCK) {
            mobileId = "861234050000001";
            imsi = "460001234567890";
            osVersion = "4.4.2";
            deviceModel = "QB-1";
            manufacturer = "Quorbel";
            netType = 1;
            density = 1.5f;
            stations.clear();
            stations.add(new BaseStationInfo(4301, 20361, 460, 0, (short) -71, 1, 39.9087, 116.3975));
            wifi = new WIFIInfo("quorbel-lab", "02:00:00:00:00:01", "192.168.1.20", (short) -48);
        }
        CALLS.clear();
    }

    public static void setMobileId(String id) {
        synchronized (LOCK) { mobileId = id; }
    }

    public static void setImsi(String s) {
        synchronized (LOCK) { imsi = s; }
    }

    public static void setDevice(String maker, String model, String os) {
        synchronized (LOCK) {
            manufacturer = maker;
            deviceModel = model;
            osVersion = os;
        }
    }

    public static void setNetType(int type) {
        synchronized (LOCK) { netType = type; }
    }

    public static void setDensity(float d) {
        synchronized (LOCK) { density = d; }
    }

    public static void clearBaseStations() {
        synchronized (LOCK) { stations.clear(); }
    }

    public static void addBaseStation(int lac, int cellId, int mcc, int mnc, short signal, int type,
            double lat, double lon) {
        synchronized (LOCK) {
            stations.add(new BaseStationInfo(lac, cellId, mcc, mnc, signal, type, lat, lon));
        }
    }

    /** Sets the connected network (any text may be null). */
    public static void setWifi(String name, String mac, String ip, short signal) {
        synchronized (LOCK) { wifi = new WIFIInfo(name, mac, ip, signal); }
    }

    /** Not connected to any WiFi network. */
    public static void clearWifi() {
        synchronized (LOCK) { wifi = null; }
    }

    /** How often the native side called the named method since the last reset. */
    public static int calls(String name) {
        AtomicInteger n = CALLS.get(name);
        return n == null ? 0 : n.get();
    }

    private static void count(String name) {
        CALLS.computeIfAbsent(name, k -> new AtomicInteger()).incrementAndGet();
    }

    public void sys_tapicreate() {
        com.quorbel.sdk.host.CreateFault.check(this);
        count("sys_tapicreate");
    }

    public void sys_tapidestroy() {
        count("sys_tapidestroy");
    }

    public String sys_tapigetmobileid() {
        count("sys_tapigetmobileid");
        synchronized (LOCK) { return mobileId; }
    }

    public String sys_tapigetimsi() {
        count("sys_tapigetimsi");
        synchronized (LOCK) { return imsi; }
    }

    public String sys_tapigetosversion() {
        count("sys_tapigetosversion");
        synchronized (LOCK) { return osVersion; }
    }

    public String sys_tapigetdevicemodel() {
        count("sys_tapigetdevicemodel");
        synchronized (LOCK) { return deviceModel; }
    }

    public String sys_tapigetmanufacturername() {
        count("sys_tapigetmanufacturername");
        synchronized (LOCK) { return manufacturer; }
    }

    public int sys_tapigetnettype() {
        count("sys_tapigetnettype");
        synchronized (LOCK) { return netType; }
    }

    public int sys_tapigetbscount() {
        count("sys_tapigetbscount");
        synchronized (LOCK) { return stations.size(); }
    }

    /** A copy of the station at index, or null when there is none. */
    public BaseStationInfo sys_tapigetbsbyindex(int index) {
        count("sys_tapigetbsbyindex");
        synchronized (LOCK) {
            if (index < 0 || index >= stations.size()) return null;
            BaseStationInfo s = stations.get(index);
            return new BaseStationInfo(s.mLac, s.mCellId, s.mMcc, s.mMnc, s.mSignalstrength, s.mType, s.mLat, s.mLon);
        }
    }

    public WIFIInfo sys_tapigetconnwifiinfo() {
        count("sys_tapigetconnwifiinfo");
        synchronized (LOCK) {
            return wifi == null ? null : new WIFIInfo(wifi.mName, wifi.mMac, wifi.mIp, wifi.mSignalstrength);
        }
    }

    public float sys_tapigetdensity() {
        count("sys_tapigetdensity");
        synchronized (LOCK) { return density; }
    }
}
