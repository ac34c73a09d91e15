// The registration functions of all plug-ins, in probe order.
#pragma once

#include <vector>

#include "player/plugin.h"

// The sixteen get_plugin functions in the order the engine tries them.
const std::vector<PluginRegistration>& default_plugin_registrations();
