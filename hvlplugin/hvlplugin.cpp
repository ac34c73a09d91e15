#include "hvlplugin/hvlplugin.h"

namespace hvlplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace hvlplugin
