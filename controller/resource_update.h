// The resource update: asks the resource service which versions of the
// downloadable resource files (categories 1, 4 and 5) are current, keeps the
// answer as "fs0:/res/resourceupdate.cfg", downloads what it marks, checks
// each download's MD5 and puts checked files in place. The state lives in the
// resource manager's update slots: slot 0 serves the version request, slots
// 1 to 5 the categories of those ids.
#pragma once
#include <stdint.h>

#include "controller/resource_manager.h"

#ifdef __cplusplus
extern "C" {
#endif

// Words of a slot.
enum {
  MNC_RES_CATEGORY = 0,
  MNC_RES_HTTP = 1,
  MNC_RES_CONTENT_TYPE = 2,  // slot 0
  MNC_RES_URL = 3,
  MNC_RES_FILE = 4,
  MNC_RES_PATH = 5,
  MNC_RES_BUSY = 6,   // bit 0 busy; bit 1 (slots 1-5): the download completed and passed its MD5
  MNC_RES_TIMER = 7,  // slot 0
  MNC_RES_ISDOWNLOAD = 8,
  MNC_RES_ISZIP = 9,
  MNC_RES_VS = 10,
  MNC_RES_MD5 = 11
};

void MNCResourceMgr_ResCreate(MNCResourceMgr* manager);
void MNCResourceMgr_ResDestory(MNCResourceMgr* manager);
void MNCResourceMgr_UpdateRequest(MNCResourceMgr* manager);
void MNCResourceMgr_AllCallBack(void* manager, int event, int value, intptr_t data);
void MNCResourceMgr_AllTimerCallBack(void* manager);
void MNCResourceMgr_UpdteInfo(MNCResourceMgr* manager);
void MNCResourceMgr_ResCallBack(void* slot, int event, int value, intptr_t data);
void MNCResourceMgr_CheckFileMd5(MNCWord* slot);
void MNCResourceMgr_ChangeCFGFile(MNCWord* slot);
char* MNCResourceMgr_GetResTempPath(const char* path);
void MNCResourceMgr_ChangeRes(MNCResourceMgr* manager);

// The configuration reader's core over a reply text (for the fuzzer): fills
// slots 1 to 5 of manager; 1 when the reply asks for deleting the file
// (rsnumber other than 3), else 0.
int MNCResourceMgr_ReadReply(MNCResourceMgr* manager, const char* text);
// A server path the update may write: "fs0:/res/" and a relative path below
// it without "..", a root or a backslash.
int MNCResourceMgr_SafeResPath(const char* path);

#ifdef __cplusplus
}
#endif
