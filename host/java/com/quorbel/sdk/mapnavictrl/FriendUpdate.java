package com.quorbel.sdk.mapnavictrl;

/** Friends added and the ids of friends deleted since the last update. */
public class FriendUpdate {
    public FriendInfo[] pAddFriends;
    public String[] pDelFriends;

    public FriendUpdate() {}
}
