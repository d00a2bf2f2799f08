package com.quorbel.sdk.citymap;

/**
 * The offline city-map manager. A handle is the library's id of one manager
 * (0 when creation failed), valid until CityMapDestory. Areas are
 * administrative codes: province x 10000 + city x 100 + district.
 */
public final class BaseCityMapJni {
    /** Kinds of CityMapEnumByCode and CityMapAllCity. */
    public static final int KIND_DOWNLOAD = 0;
    public static final int KIND_CANCEL = 1;
    public static final int KIND_DELETE_DOWNLOAD = 2;
    public static final int KIND_IS_BUSY = 3;
    public static final int KIND_DELETE_ALL = 4;

    /** Answers of CityMapCheckMapRsByCode. */
    public static final int AREA_NONE = 0;
    public static final int AREA_INSTALLED = 1;
    public static final int AREA_DOWNLOADED = 2;

    private BaseCityMapJni() {}

    public static native int CityMapCreate();
    public static native void CityMapDestory(int handle);
    /** Download events of the handle go to CityMapNotifyFnAdapter. */
    public static native void CityMapDownload_Notify(int handle);
    public static native int CityMapEnumByCode(int handle, int code, int kind, boolean exact);
    public static native boolean CityMapAllCity(int handle, int kind);
    public static native int CityMapCheckMapRsByCode(int handle, int code, boolean exact);
    public static native int CityMapGetNewVersion();
    /** The owner texts of freshly installed areas, once per handle; null when none. */
    public static native String CityMapGetNewRsStr(int handle);
}
