package com.quorbel.sdk.api;

/** One visible cell base station, as the telephony service reports it. */
public class BaseStationInfo {
    public int mLac;
    public int mCellId;
    public int mMcc;
    public int mMnc;
    public short mSignalstrength;
    public int mType;
    public double mLat;
    public double mLon;

    public BaseStationInfo() {}

    public BaseStationInfo(int lac, int cellId, int mcc, int mnc, short signal, int type, double lat, double lon) {
        mLac = lac;
        mCellId = cellId;
        mMcc = mcc;
        mMnc = mnc;
        mSignalstrength = signal;
        mType = type;
        mLat = lat;
        mLon = lon;
    }
}
