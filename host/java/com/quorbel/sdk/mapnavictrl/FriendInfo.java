package com.quorbel.sdk.mapnavictrl;

/** A friend of the user. */
public class FriendInfo {
    public String pAid;
    public String pHeadPath;
    public String pFuid;
    public String pTelphone;
    public String pNickName;
    public String pAddrName;

    public FriendInfo() {}
}
