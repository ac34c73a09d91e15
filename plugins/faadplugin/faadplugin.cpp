#include "plugins/faadplugin/faadplugin.h"

namespace faadplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace faadplugin
