package com.quorbel.sdk.mapnavictrl;

/**
 * A short map session as an app's GL renderer drives it: create, register
 * the notifications, set up the GL side (surface created), start, draw, a pan
 * gesture, draw again, release the GL side (surface destroyed), destroy. Runs on
 * the calling thread, which must hold the GL context. Returns one line per
 * step with the controller's answer.
 */
public final class ScriptedSession {
    private ScriptedSession() {}

    public static String run(int width, int height) {
        StringBuilder log = new StringBuilder();
        int id = MapNaviCtrlJni.MapNaviCtrl_Create(width, height);
        log.append("create ").append(id != 0 ? "ok" : "failed").append('\n');
        if (id == 0) return log.toString();
        step(log, "controls", MapNaviCtrlJni.MapNaviCtrl_CreateControls(id));
        step(log, "notify", MapNaviCtrlJni.MapNaviCtrl_MapNotify(id));
        step(log, "init", MapNaviCtrlJni.MapNaviCtrl_Init(id));
        step(log, "start", MapNaviCtrlJni.MapNaviCtrl_MapStart(id));
        step(log, "redraw", MapNaviCtrlJni.MapNaviCtrl_MapRedraw(id));
        float x = width / 2f, y = height / 2f;
        step(log, "down", MapNaviCtrlJni.MapNaviCtrl_KeyTouchEvent(id, 2, x, y, 0f));
        step(log, "move", MapNaviCtrlJni.MapNaviCtrl_KeyTouchEvent(id, 3, x + 40f, y + 10f, 0f));
        step(log, "up", MapNaviCtrlJni.MapNaviCtrl_KeyTouchEvent(id, 4, x + 40f, y + 10f, 0f));
        step(log, "redraw", MapNaviCtrlJni.MapNaviCtrl_MapRedraw(id));
        Position centre = MapNaviCtrlJni.MapNaviCtrl_CenterPosition(id);
        log.append("centre ").append(centre.lon).append(' ').append(centre.lat).append('\n');
        step(log, "fini", MapNaviCtrlJni.MapNaviCtrl_Fini(id));
        step(log, "destroy", MapNaviCtrlJni.MapNaviCtrl_Destroy(id));
        return log.toString();
    }

    private static void step(StringBuilder log, String name, int result) {
        log.append(name).append(' ').append(result).append('\n');
    }
}
