// The snippet runner lives with the script host, beside the script gateway.
#pragma once
#include "scripthost/script_snippet.h"
