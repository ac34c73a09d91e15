#pragma once

#include "player/plugin.h"

namespace mpg123plugin {
// The plug-in's record, or NULL when it stays out of the registry.
Plugin* get_plugin();
}
