// Instance records shared by the encoder and the decoder.
#pragma once

#include "services/sync/syncml/sml_toolkit.h"

namespace syncml::detail {

struct Instance {
  InstanceID id;
  Callbacks callbacks;
  bool hasCallbacks;
  void* userData;
  char* name;
  uint8_t* workspace;
  int32_t capacity;
  int32_t used;
  bool readLocked;
  bool writeLocked;
  bool inMessage;
  bool inSync;
};

// The live instance with that id, or null.
Instance* sFindInstance(InstanceID id);

// Decodes `length` bytes and calls the instance's callbacks.
int sProcessMessage(Instance* inst, const uint8_t* data, int32_t length);

}  // namespace syncml::detail
