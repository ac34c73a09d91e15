#include "flacplugin/flacplugin.h"

namespace flacplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace flacplugin
