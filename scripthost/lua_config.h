// Configuration values kept by the scripts ("lua/config.lua", table
// orvax.config), read and written through short chunks in the engine state.
// A store names one profile; it fetches the engine state for every call, so
// it keeps working after the scripts restart.
#pragma once

extern "C" {

typedef struct luaConfig luaConfig;

luaConfig* luaConfig_Create(const char* profile);
void luaConfig_Destroy(luaConfig* store);
int luaConfig_GetNumber(luaConfig* store, const char* key);
int luaConfig_GetBoolean(luaConfig* store, const char* key);
// Held by the store until its next GetString or its destruction.
const char* luaConfig_GetString(luaConfig* store, const char* key);
int luaConfig_SetNumber(luaConfig* store, const char* key, int value);
int luaConfig_SetBoolean(luaConfig* store, const char* key, int value);
int luaConfig_SetString(luaConfig* store, const char* key, const char* value);
int luaConfig_RemoveValue(luaConfig* store, const char* key);
int luaConfig_SaveAll(luaConfig* store);

int luaConfig_GetNumber_s(const char* profile, const char* key);
int luaConfig_GetBoolean_s(const char* profile, const char* key);
// A new ov_malloc text owned by the caller, or null.
char* luaConfig_GetString_s(const char* profile, const char* key);
int luaConfig_SetNumber_s(const char* profile, const char* key, int value);
int luaConfig_SetBoolean_s(const char* profile, const char* key, int value);
int luaConfig_SetString_s(const char* profile, const char* key, const char* value);

luaConfig* UniversalTool_LuaCfgCreate(const char* profile);
void UniversalTool_LuaCfgDestroy(luaConfig* store);
int UniversalTool_LuaCfgRemoveValue(luaConfig* store, const char* key);
int UniversalTool_LuaCfgSaveAll(luaConfig* store);
int UniversalTool_LuaCfgGetBoolean(luaConfig* store, const char* key);
int UniversalTool_LuaCfgGetNumber(luaConfig* store, const char* key);
const char* UniversalTool_LuaCfgGetString(luaConfig* store, const char* key);
int UniversalTool_LuaCfgSetBoolean(luaConfig* store, const char* key, int value);
int UniversalTool_LuaCfgSetNumber(luaConfig* store, const char* key, int value);
int UniversalTool_LuaCfgSetString(luaConfig* store, const char* key, const char* value);
int UniversalTool_LuaCfgGetBoolean_s(const char* profile, const char* key);
int UniversalTool_LuaCfgGetNumber_s(const char* profile, const char* key);
char* UniversalTool_LuaCfgGetString_s(const char* profile, const char* key);
int UniversalTool_LuaCfgSetBoolean_s(const char* profile, const char* key, int value);
int UniversalTool_LuaCfgSetNumber_s(const char* profile, const char* key, int value);
int UniversalTool_LuaCfgSetString_s(const char* profile, const char* key, const char* value);

// The address of a resource from the scripts, as a new ov_malloc text; null
// when the scripts give none or fail.
char* UniversalTool_ResourceURL_s(const char* resourceName, unsigned int number);

}  // extern "C"
