#include "sidplugin/sidplugin.h"

namespace sidplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace sidplugin
