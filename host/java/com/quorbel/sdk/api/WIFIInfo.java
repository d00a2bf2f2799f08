package com.quorbel.sdk.api;

/** The connected WiFi network, as the telephony service reports it. */
public class WIFIInfo {
    public String mName;
    public String mMac;
    public String mIp;
    public short mSignalstrength;

    public WIFIInfo() {}

    public WIFIInfo(String name, String mac, String ip, short signal) {
        mName = name;
        mMac = mac;
        mIp = ip;
        mSignalstrength = signal;
    }
}
