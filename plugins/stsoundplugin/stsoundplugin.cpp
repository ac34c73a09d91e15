#include "plugins/stsoundplugin/stsoundplugin.h"

namespace stsoundplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace stsoundplugin
