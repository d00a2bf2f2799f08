package com.quorbel.sdk.mapnavictrl;

/** A POI the map shows in its bubble. */
public class PoiData {
    public String pJansonStr;
    public String pTelphone;
    public String pName;
    public String pAdress;
    public String pGid;
    public boolean bMyPosition;
    public Position nPosition;

    public PoiData() {}
}
