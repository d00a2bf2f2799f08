#include "scripthost/orvaxclib.h"

#include <lua.hpp>

#include "scripthost/scheduler.h"

static_assert(sizeof(orvaxclib::luaL_Buffer) == sizeof(::luaL_Buffer));
static_assert(sizeof(orvaxclib::lua_Debug) == sizeof(::lua_Debug));
static_assert(sizeof(orvaxclib::luaL_Reg) == sizeof(::luaL_Reg));
static_assert(orvaxclib::GLOBALSINDEX == LUA_GLOBALSINDEX && orvaxclib::REGISTRYINDEX == LUA_REGISTRYINDEX);

namespace orvaxclib {

void* Scheduler4WebNativeCreate() { return ::Scheduler4WebNativeCreate(); }
void Scheduler4WebNativeInit(int density, void* version, int applicationId, int wipeKind) { ::Scheduler4WebNativeInit(density, version, applicationId, wipeKind); }
void Scheduler4WebNativeDestroy() { ::Scheduler4WebNativeDestroy(); }
void SchedulerRegisterEventCB(void (*callback)(void*, unsigned int, int, void*), void* user) { ::SchedulerRegisterEventCB(callback, user); }
void SchedulerSetSpeechSpotCB(void (*callback)(void*, unsigned int, void*), void* user) { ::SchedulerSetSpeechSpotCB(callback, user); }
int SchedulerAddAppBackGroundCB(void (*callback)(void*, bool), void* user) { return ::SchedulerAddAppBackGroundCB(callback, user); }
void SchedulerNative2WebMessage(unsigned int code, char* text) { ::SchedulerNative2WebMessage(code, text); }
void SchedulerSetCallBackQueueData(char const* text) { ::SchedulerSetCallBackQueueData(text); }
int SchedulerPopWebViewQueue(char* pageId) { return ::SchedulerPopWebViewQueue(pageId); }
int SchedulerCleanWebViewQueue() { return ::SchedulerCleanWebViewQueue(); }
void SchedulerUnZipLuaFile(int kind) { ::SchedulerUnZipLuaFile(kind); }
void SchedulerUnZipWebresFile(int kind, int variant) { ::SchedulerUnZipWebresFile(kind, variant); }
void SchedulerUnZipLuaFinished() { ::SchedulerUnZipLuaFinished(); }
void SchedulerUnZipWebresFinished(unsigned int variant) { ::SchedulerUnZipWebresFinished(variant); }
void SchedulerRemoveWebres(unsigned int variant) { ::SchedulerRemoveWebres(variant); }
void SchedulerGenderChange(int variant) { ::SchedulerGenderChange(variant); }
void SchedulerUnZipDynamicPageFile(int kind) { ::SchedulerUnZipDynamicPageFile(kind); }
lua_State* SchedulerGetLuaState() { return reinterpret_cast<lua_State*>(::SchedulerGetLuaState()); }
void* SchedulerGetWebLib() { return ::SchedulerGetWebLib(); }
int SchedulerGetScreenDensity() { return ::SchedulerGetScreenDensity(); }
void SchedulerSpeechSpotResult(char* text) { ::SchedulerSpeechSpotResult(text); }
void SchedulerSpeechUpdateSucceed() { ::SchedulerSpeechUpdateSucceed(); }
void SchedulerSpeechFirstStep() { ::SchedulerSpeechFirstStep(); }
void SchedulerSetAppBackGround(bool background) { ::SchedulerSetAppBackGround(background); }
void SchedulerHasPaymentApp(bool has) { ::SchedulerHasPaymentApp(has); }
void SchedulerSetDeviceToken(char const* token) { ::SchedulerSetDeviceToken(token); }
void luaL_openlib(lua_State* L, const char* libname, const luaL_Reg* l, int nup) { ::luaL_openlib(reinterpret_cast<::lua_State*>(L), libname, reinterpret_cast<const ::luaL_Reg*>(l), nup); }
void luaL_register(lua_State* L, const char* libname, const luaL_Reg* l) { ::luaL_register(reinterpret_cast<::lua_State*>(L), libname, reinterpret_cast<const ::luaL_Reg*>(l)); }
int luaL_getmetafield(lua_State* L, int obj, const char* e) { return ::luaL_getmetafield(reinterpret_cast<::lua_State*>(L), obj, e); }
int luaL_callmeta(lua_State* L, int obj, const char* e) { return ::luaL_callmeta(reinterpret_cast<::lua_State*>(L), obj, e); }
int luaL_typerror(lua_State* L, int narg, const char* tname) { return ::luaL_typerror(reinterpret_cast<::lua_State*>(L), narg, tname); }
int luaL_argerror(lua_State* L, int numarg, const char* extramsg) { return ::luaL_argerror(reinterpret_cast<::lua_State*>(L), numarg, extramsg); }
const char* luaL_checklstring(lua_State* L, int numArg, size_t* l) { return ::luaL_checklstring(reinterpret_cast<::lua_State*>(L), numArg, l); }
const char* luaL_optlstring(lua_State* L, int numArg, const char* def, size_t* l) { return ::luaL_optlstring(reinterpret_cast<::lua_State*>(L), numArg, def, l); }
lua_Number luaL_checknumber(lua_State* L, int numArg) { return ::luaL_checknumber(reinterpret_cast<::lua_State*>(L), numArg); }
lua_Number luaL_optnumber(lua_State* L, int nArg, lua_Number def) { return ::luaL_optnumber(reinterpret_cast<::lua_State*>(L), nArg, def); }
lua_Integer luaL_checkinteger(lua_State* L, int numArg) { return ::luaL_checkinteger(reinterpret_cast<::lua_State*>(L), numArg); }
lua_Integer luaL_optinteger(lua_State* L, int nArg, lua_Integer def) { return ::luaL_optinteger(reinterpret_cast<::lua_State*>(L), nArg, def); }
void luaL_checkstack(lua_State* L, int sz, const char* msg) { ::luaL_checkstack(reinterpret_cast<::lua_State*>(L), sz, msg); }
void luaL_checktype(lua_State* L, int narg, int t) { ::luaL_checktype(reinterpret_cast<::lua_State*>(L), narg, t); }
void luaL_checkany(lua_State* L, int narg) { ::luaL_checkany(reinterpret_cast<::lua_State*>(L), narg); }
int luaL_newmetatable(lua_State* L, const char* tname) { return ::luaL_newmetatable(reinterpret_cast<::lua_State*>(L), tname); }
void* luaL_checkudata(lua_State* L, int ud, const char* tname) { return ::luaL_checkudata(reinterpret_cast<::lua_State*>(L), ud, tname); }
void luaL_where(lua_State* L, int lvl) { ::luaL_where(reinterpret_cast<::lua_State*>(L), lvl); }
int luaL_checkoption(lua_State* L, int narg, const char* def, const char* const lst[]) { return ::luaL_checkoption(reinterpret_cast<::lua_State*>(L), narg, def, lst); }
int luaL_ref(lua_State* L, int t) { return ::luaL_ref(reinterpret_cast<::lua_State*>(L), t); }
void luaL_unref(lua_State* L, int t, int ref) { ::luaL_unref(reinterpret_cast<::lua_State*>(L), t, ref); }
int luaL_loadfile(lua_State* L, const char* filename) { return ::luaL_loadfile(reinterpret_cast<::lua_State*>(L), filename); }
int luaL_loadbuffer(lua_State* L, const char* buff, size_t sz, const char* name) { return ::luaL_loadbuffer(reinterpret_cast<::lua_State*>(L), buff, sz, name); }
int luaL_loadstring(lua_State* L, const char* s) { return ::luaL_loadstring(reinterpret_cast<::lua_State*>(L), s); }
lua_State* luaL_newstate() { return reinterpret_cast<lua_State*>(::luaL_newstate()); }
const char* luaL_gsub(lua_State* L, const char* s, const char* p, const char* r) { return ::luaL_gsub(reinterpret_cast<::lua_State*>(L), s, p, r); }
const char* luaL_findtable(lua_State* L, int idx, const char* fname, int szhint) { return ::luaL_findtable(reinterpret_cast<::lua_State*>(L), idx, fname, szhint); }
void luaL_buffinit(lua_State* L, luaL_Buffer* B) { ::luaL_buffinit(reinterpret_cast<::lua_State*>(L), reinterpret_cast<::luaL_Buffer*>(B)); }
char* luaL_prepbuffer(luaL_Buffer* B) { return ::luaL_prepbuffer(reinterpret_cast<::luaL_Buffer*>(B)); }
void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l) { ::luaL_addlstring(reinterpret_cast<::luaL_Buffer*>(B), s, l); }
void luaL_addstring(luaL_Buffer* B, const char* s) { ::luaL_addstring(reinterpret_cast<::luaL_Buffer*>(B), s); }
void luaL_addvalue(luaL_Buffer* B) { ::luaL_addvalue(reinterpret_cast<::luaL_Buffer*>(B)); }
void luaL_pushresult(luaL_Buffer* B) { ::luaL_pushresult(reinterpret_cast<::luaL_Buffer*>(B)); }
void luaL_openlibs(lua_State* L) { ::luaL_openlibs(reinterpret_cast<::lua_State*>(L)); }
lua_State* lua_newstate(lua_Alloc f, void* ud) { return reinterpret_cast<lua_State*>(::lua_newstate(reinterpret_cast<::lua_Alloc>(f), ud)); }
void lua_close(lua_State* L) { ::lua_close(reinterpret_cast<::lua_State*>(L)); }
lua_State* lua_newthread(lua_State* L) { return reinterpret_cast<lua_State*>(::lua_newthread(reinterpret_cast<::lua_State*>(L))); }
lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf) { return reinterpret_cast<lua_CFunction>(::lua_atpanic(reinterpret_cast<::lua_State*>(L), reinterpret_cast<::lua_CFunction>(panicf))); }
int lua_gettop(lua_State* L) { return ::lua_gettop(reinterpret_cast<::lua_State*>(L)); }
void lua_settop(lua_State* L, int idx) { ::lua_settop(reinterpret_cast<::lua_State*>(L), idx); }
void lua_pushvalue(lua_State* L, int idx) { ::lua_pushvalue(reinterpret_cast<::lua_State*>(L), idx); }
void lua_remove(lua_State* L, int idx) { ::lua_remove(reinterpret_cast<::lua_State*>(L), idx); }
void lua_insert(lua_State* L, int idx) { ::lua_insert(reinterpret_cast<::lua_State*>(L), idx); }
void lua_replace(lua_State* L, int idx) { ::lua_replace(reinterpret_cast<::lua_State*>(L), idx); }
int lua_checkstack(lua_State* L, int sz) { return ::lua_checkstack(reinterpret_cast<::lua_State*>(L), sz); }
void lua_xmove(lua_State* from, lua_State* to, int n) { ::lua_xmove(reinterpret_cast<::lua_State*>(from), reinterpret_cast<::lua_State*>(to), n); }
int lua_isnumber(lua_State* L, int idx) { return ::lua_isnumber(reinterpret_cast<::lua_State*>(L), idx); }
int lua_isstring(lua_State* L, int idx) { return ::lua_isstring(reinterpret_cast<::lua_State*>(L), idx); }
int lua_iscfunction(lua_State* L, int idx) { return ::lua_iscfunction(reinterpret_cast<::lua_State*>(L), idx); }
int lua_isuserdata(lua_State* L, int idx) { return ::lua_isuserdata(reinterpret_cast<::lua_State*>(L), idx); }
int lua_type(lua_State* L, int idx) { return ::lua_type(reinterpret_cast<::lua_State*>(L), idx); }
const char* lua_typename(lua_State* L, int tp) { return ::lua_typename(reinterpret_cast<::lua_State*>(L), tp); }
int lua_equal(lua_State* L, int idx1, int idx2) { return ::lua_equal(reinterpret_cast<::lua_State*>(L), idx1, idx2); }
int lua_rawequal(lua_State* L, int idx1, int idx2) { return ::lua_rawequal(reinterpret_cast<::lua_State*>(L), idx1, idx2); }
int lua_lessthan(lua_State* L, int idx1, int idx2) { return ::lua_lessthan(reinterpret_cast<::lua_State*>(L), idx1, idx2); }
lua_Number lua_tonumber(lua_State* L, int idx) { return ::lua_tonumber(reinterpret_cast<::lua_State*>(L), idx); }
lua_Integer lua_tointeger(lua_State* L, int idx) { return ::lua_tointeger(reinterpret_cast<::lua_State*>(L), idx); }
int lua_toboolean(lua_State* L, int idx) { return ::lua_toboolean(reinterpret_cast<::lua_State*>(L), idx); }
const char* lua_tolstring(lua_State* L, int idx, size_t* len) { return ::lua_tolstring(reinterpret_cast<::lua_State*>(L), idx, len); }
size_t lua_objlen(lua_State* L, int idx) { return ::lua_objlen(reinterpret_cast<::lua_State*>(L), idx); }
lua_CFunction lua_tocfunction(lua_State* L, int idx) { return reinterpret_cast<lua_CFunction>(::lua_tocfunction(reinterpret_cast<::lua_State*>(L), idx)); }
void* lua_touserdata(lua_State* L, int idx) { return ::lua_touserdata(reinterpret_cast<::lua_State*>(L), idx); }
lua_State* lua_tothread(lua_State* L, int idx) { return reinterpret_cast<lua_State*>(::lua_tothread(reinterpret_cast<::lua_State*>(L), idx)); }
const void* lua_topointer(lua_State* L, int idx) { return ::lua_topointer(reinterpret_cast<::lua_State*>(L), idx); }
void lua_pushnil(lua_State* L) { ::lua_pushnil(reinterpret_cast<::lua_State*>(L)); }
void lua_pushnumber(lua_State* L, lua_Number n) { ::lua_pushnumber(reinterpret_cast<::lua_State*>(L), n); }
void lua_pushinteger(lua_State* L, lua_Integer n) { ::lua_pushinteger(reinterpret_cast<::lua_State*>(L), n); }
void lua_pushlstring(lua_State* L, const char* s, size_t l) { ::lua_pushlstring(reinterpret_cast<::lua_State*>(L), s, l); }
void lua_pushstring(lua_State* L, const char* s) { ::lua_pushstring(reinterpret_cast<::lua_State*>(L), s); }
const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp) { return ::lua_pushvfstring(reinterpret_cast<::lua_State*>(L), fmt, argp); }
void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n) { ::lua_pushcclosure(reinterpret_cast<::lua_State*>(L), reinterpret_cast<::lua_CFunction>(fn), n); }
void lua_pushboolean(lua_State* L, int b) { ::lua_pushboolean(reinterpret_cast<::lua_State*>(L), b); }
void lua_pushlightuserdata(lua_State* L, void* p) { ::lua_pushlightuserdata(reinterpret_cast<::lua_State*>(L), p); }
int lua_pushthread(lua_State* L) { return ::lua_pushthread(reinterpret_cast<::lua_State*>(L)); }
void lua_gettable(lua_State* L, int idx) { ::lua_gettable(reinterpret_cast<::lua_State*>(L), idx); }
void lua_getfield(lua_State* L, int idx, const char* k) { ::lua_getfield(reinterpret_cast<::lua_State*>(L), idx, k); }
void lua_rawget(lua_State* L, int idx) { ::lua_rawget(reinterpret_cast<::lua_State*>(L), idx); }
void lua_rawgeti(lua_State* L, int idx, int n) { ::lua_rawgeti(reinterpret_cast<::lua_State*>(L), idx, n); }
void lua_createtable(lua_State* L, int narr, int nrec) { ::lua_createtable(reinterpret_cast<::lua_State*>(L), narr, nrec); }
void* lua_newuserdata(lua_State* L, size_t sz) { return ::lua_newuserdata(reinterpret_cast<::lua_State*>(L), sz); }
int lua_getmetatable(lua_State* L, int objindex) { return ::lua_getmetatable(reinterpret_cast<::lua_State*>(L), objindex); }
void lua_getfenv(lua_State* L, int idx) { ::lua_getfenv(reinterpret_cast<::lua_State*>(L), idx); }
void lua_settable(lua_State* L, int idx) { ::lua_settable(reinterpret_cast<::lua_State*>(L), idx); }
void lua_setfield(lua_State* L, int idx, const char* k) { ::lua_setfield(reinterpret_cast<::lua_State*>(L), idx, k); }
void lua_rawset(lua_State* L, int idx) { ::lua_rawset(reinterpret_cast<::lua_State*>(L), idx); }
void lua_rawseti(lua_State* L, int idx, int n) { ::lua_rawseti(reinterpret_cast<::lua_State*>(L), idx, n); }
int lua_setmetatable(lua_State* L, int objindex) { return ::lua_setmetatable(reinterpret_cast<::lua_State*>(L), objindex); }
int lua_setfenv(lua_State* L, int idx) { return ::lua_setfenv(reinterpret_cast<::lua_State*>(L), idx); }
void lua_call(lua_State* L, int nargs, int nresults) { ::lua_call(reinterpret_cast<::lua_State*>(L), nargs, nresults); }
int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc) { return ::lua_pcall(reinterpret_cast<::lua_State*>(L), nargs, nresults, errfunc); }
int lua_cpcall(lua_State* L, lua_CFunction func, void* ud) { return ::lua_cpcall(reinterpret_cast<::lua_State*>(L), reinterpret_cast<::lua_CFunction>(func), ud); }
int lua_load(lua_State* L, lua_Reader reader, void* dt, const char* chunkname) { return ::lua_load(reinterpret_cast<::lua_State*>(L), reinterpret_cast<::lua_Reader>(reader), dt, chunkname); }
int lua_dump(lua_State* L, lua_Writer writer, void* data) { return ::lua_dump(reinterpret_cast<::lua_State*>(L), reinterpret_cast<::lua_Writer>(writer), data); }
int lua_yield(lua_State* L, int nresults) { return ::lua_yield(reinterpret_cast<::lua_State*>(L), nresults); }
int lua_resume(lua_State* L, int narg) { return ::lua_resume(reinterpret_cast<::lua_State*>(L), narg); }
int lua_status(lua_State* L) { return ::lua_status(reinterpret_cast<::lua_State*>(L)); }
int lua_gc(lua_State* L, int what, int data) { return ::lua_gc(reinterpret_cast<::lua_State*>(L), what, data); }
int lua_error(lua_State* L) { return ::lua_error(reinterpret_cast<::lua_State*>(L)); }
int lua_next(lua_State* L, int idx) { return ::lua_next(reinterpret_cast<::lua_State*>(L), idx); }
void lua_concat(lua_State* L, int n) { ::lua_concat(reinterpret_cast<::lua_State*>(L), n); }
lua_Alloc lua_getallocf(lua_State* L, void** ud) { return reinterpret_cast<lua_Alloc>(::lua_getallocf(reinterpret_cast<::lua_State*>(L), ud)); }
void lua_setallocf(lua_State* L, lua_Alloc f, void* ud) { ::lua_setallocf(reinterpret_cast<::lua_State*>(L), reinterpret_cast<::lua_Alloc>(f), ud); }
void lua_setlevel(lua_State* from, lua_State* to) { ::lua_setlevel(reinterpret_cast<::lua_State*>(from), reinterpret_cast<::lua_State*>(to)); }
int lua_getstack(lua_State* L, int level, lua_Debug* ar) { return ::lua_getstack(reinterpret_cast<::lua_State*>(L), level, reinterpret_cast<::lua_Debug*>(ar)); }
int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar) { return ::lua_getinfo(reinterpret_cast<::lua_State*>(L), what, reinterpret_cast<::lua_Debug*>(ar)); }
const char* lua_getlocal(lua_State* L, const lua_Debug* ar, int n) { return ::lua_getlocal(reinterpret_cast<::lua_State*>(L), reinterpret_cast<const ::lua_Debug*>(ar), n); }
const char* lua_setlocal(lua_State* L, const lua_Debug* ar, int n) { return ::lua_setlocal(reinterpret_cast<::lua_State*>(L), reinterpret_cast<const ::lua_Debug*>(ar), n); }
const char* lua_getupvalue(lua_State* L, int funcindex, int n) { return ::lua_getupvalue(reinterpret_cast<::lua_State*>(L), funcindex, n); }
const char* lua_setupvalue(lua_State* L, int funcindex, int n) { return ::lua_setupvalue(reinterpret_cast<::lua_State*>(L), funcindex, n); }
int lua_sethook(lua_State* L, lua_Hook func, int mask, int count) { return ::lua_sethook(reinterpret_cast<::lua_State*>(L), reinterpret_cast<::lua_Hook>(func), mask, count); }
lua_Hook lua_gethook(lua_State* L) { return reinterpret_cast<lua_Hook>(::lua_gethook(reinterpret_cast<::lua_State*>(L))); }
int lua_gethookmask(lua_State* L) { return ::lua_gethookmask(reinterpret_cast<::lua_State*>(L)); }
int lua_gethookcount(lua_State* L) { return ::lua_gethookcount(reinterpret_cast<::lua_State*>(L)); }

// Raises an error, so it holds nothing with a destructor.
int luaL_error(lua_State* L, const char* fmt, ...) {
  ::lua_State* s = reinterpret_cast<::lua_State*>(L);
  va_list args;
  va_start(args, fmt);
  ::luaL_where(s, 1);
  ::lua_pushvfstring(s, fmt, args);
  va_end(args);
  ::lua_concat(s, 2);
  return ::lua_error(s);
}

const char* lua_pushfstring(lua_State* L, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const char* r = ::lua_pushvfstring(reinterpret_cast<::lua_State*>(L), fmt, args);
  va_end(args);
  return r;
}

}  // namespace orvaxclib
