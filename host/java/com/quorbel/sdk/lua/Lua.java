package com.quorbel.sdk.lua;

/**
 * A thin window onto the script engine for the app's own use. States are ids:
 * the scheduler's (Scheduler4WebNativeJni.SchedulerGetLuaState) or one made by
 * lua_open. With state 0 every call does nothing and answers 0, false, 0.0 or
 * null.
 */
public final class Lua {
    private Lua() {}

    public static native int lua_open();

    public static native void luaL_openlibs(int state);

    public static native void lua_close(int state);

    public static native void luaL_dofile(int state, String fileName);

    public static native void luaL_dostring(int state, String text);

    public static native void lua_getglobal(int state, String name);

    public static native void lua_call(int state, int nargs, int nresults);

    public static native void lua_pushnil(int state);

    public static native void lua_pushboolean(int state, boolean flag);

    public static native void lua_pushinteger(int state, int value);

    public static native void lua_pushnumber(int state, double value);

    public static native void lua_pushstring(int state, String text);

    public static native boolean lua_toboolean(int state, int index);

    public static native int lua_tointeger(int state, int index);

    public static native double lua_tonumber(int state, int index);

    public static native String lua_tostring(int state, int index);
}
