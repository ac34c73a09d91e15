#include "plugins/modplugin/modplugin.h"

namespace modplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace modplugin
