// The portable platform API: everything the engine needs from its host.
#pragma once
#include "platform/ov_stdlib.h"
#include "platform/ov_file.h"
#include "platform/ov_thread.h"
#include "platform/ov_time.h"
#include "platform/ov_debug.h"
#include "platform/ov_glhooks.h"
#include "platform/position/ov_position.h"
#include "platform/net/ov_socket.h"
#include "platform/media/ov_mediaplayer.h"
#include "platform/graphics/ov_graphics.h"
#include "platform/device/ov_device.h"
#include "platform/database/ov_db.h"
