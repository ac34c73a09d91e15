#pragma once

#include "player/plugin.h"

namespace uadeplugin {
// The plug-in's record, or NULL when it stays out of the registry.
Plugin* get_plugin();
}
