// Display names of libmodplug's module types.
#pragma once

namespace modplugin {
// The name of the format whose bit is the highest one set in `type` (the
// bit set ModPlug_GetModuleType returns); the empty text for 0 and for bits
// past the last known format.
const char* module_type_name(int type);
}  // namespace modplugin
