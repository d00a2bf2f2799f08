// Our SyncML 1.0 toolkit: instances with one workspace each, the commands the
// client sends, buffer locks and the decoding of a received message into
// callbacks. XML only (no WBXML), in the DTD namespaces:
//   <?xml version="1.0" encoding="UTF-8"?><SyncML xmlns="SYNCML:SYNCML1.0">
//   <SyncHdr>...</SyncHdr><SyncBody>...<Final/></SyncBody></SyncML>
// with meta information as <Meta><Type xmlns="syncml:metinf">...</Type></Meta>
// and device information as <Data><DevInf xmlns="syncml:devinf">...</DevInf></Data>.
// No whitespace is written; "&", "<" and ">" in texts are escaped.
#pragma once

#include <stdint.h>

#include "services/sync/syncml/sml_elements.h"

namespace syncml {

using InstanceID = int16_t;

// Results (0 is success).
enum : int {
  SML_ERR_OK = 0,
  SML_ERR_WRONG_USAGE = 0x13,       // call out of order (no message, sync left open, ...)
  SML_ERR_WRONG_PARAM = 0x14,       // missing element or argument
  SML_ERR_NOT_ENOUGH_SPACE = 0x11,  // memory or the workspace budget ran out
  SML_ERR_INVALID_INSTANCE = 0x16,  // no such instance
  SML_ERR_NOT_INITIALIZED = 0x20,   // smlInit not called
  SML_ERR_ALREADY_INITIALIZED = 0x21,
  SML_ERR_BUFFER_FULL = 0x2001,  // the encoded command does not fit the workspace
  SML_ERR_BUFFER_LOCKED = 0x2002,
  SML_ERR_XML_DOCUMENT = 0x2003,     // not well-formed XML, or a DTD
  SML_ERR_XML_ELEMENT = 0x2004,      // not a SyncML message, or an element in the wrong place
  SML_ERR_REFUSED_COMMAND = 0x2005,  // Get, Results, Copy, Exec, Search, Atomic, Sequence
  SML_ERR_CALLBACK = 0x2006,         // a callback failed the processing
};

// smlProcessData mode: decode every command of the message.
constexpr int SML_ALL_COMMANDS = 4;
// smlStartMessageExt version.
constexpr int SML_VERS_1_0 = 1;

struct Options {
  void (*printFn)(const char* text);  // unused
  int32_t maxWorkspaceAvailMem;       // budget for all workspaces together
};

enum class Encoding : uint8_t { kXml };

struct InstanceOptions {
  Encoding encoding;
  const char* workspaceName;
  int32_t workspaceSize;
};

// The callbacks a parse instance calls. The element is the toolkit's: it is
// valid during the call only and freed after it. 0 means success. A failing
// header, end-of-sync or end-of-message callback fails the processing; the
// results of the command callbacks are ignored. A command whose callback is
// not set fails the processing.
struct Callbacks {
  int (*startMessage)(InstanceID id, void* user, SyncHdr* hdr);
  int (*endMessage)(InstanceID id, void* user, bool final);
  int (*startSync)(InstanceID id, void* user, Sync* sync);
  int (*endSync)(InstanceID id, void* user);
  int (*add)(InstanceID id, void* user, Generic* add);
  int (*alert)(InstanceID id, void* user, Alert* alert);
  int (*deleteCmd)(InstanceID id, void* user, Generic* del);
  int (*put)(InstanceID id, void* user, Put* put);
  int (*map)(InstanceID id, void* user, Map* map);
  int (*status)(InstanceID id, void* user, Status* status);
  int (*replace)(InstanceID id, void* user, Generic* replace);
};

int smlInit(const Options* options);
int smlTerminate();
bool smlIsInitialized();

// callbacks may be null (an encoding instance).
int smlInitInstance(const Callbacks* callbacks, const InstanceOptions* options, void* userData, InstanceID* id);
int smlTerminateInstance(InstanceID id);

// Encoding. Each command is appended to the instance's workspace whole or not
// at all.
int smlStartMessageExt(InstanceID id, const SyncHdr* hdr, int version);
int smlEndMessage(InstanceID id, bool final);
int smlStartSync(InstanceID id, const Sync* sync);
int smlEndSync(InstanceID id);
int smlAlertCmd(InstanceID id, const Alert* alert);
int smlStatusCmd(InstanceID id, const Status* status);
int smlPutCmd(InstanceID id, const Put* put);
int smlMapCmd(InstanceID id, const Map* map);
int smlAddCmd(InstanceID id, const Generic* add);
int smlDeleteCmd(InstanceID id, const Generic* del);
int smlReplaceCmd(InstanceID id, const Generic* replace);

// Encoded bytes waiting in the workspace; smlUnlockReadBuffer releases the
// first `processed` of them.
int smlLockReadBuffer(InstanceID id, uint8_t** data, int32_t* length);
int smlUnlockReadBuffer(InstanceID id, int32_t processed);
// Free space of the workspace for a received message; smlUnlockWriteBuffer
// records how much was written.
int smlLockWriteBuffer(InstanceID id, uint8_t** data, int32_t* freeSize);
int smlUnlockWriteBuffer(InstanceID id, int32_t written);

// Decodes the workspace as one SyncML message and calls the callbacks in
// message order. Only SML_ALL_COMMANDS is supported. The workspace is empty
// afterwards.
int smlProcessData(InstanceID id, int mode);

}  // namespace syncml
