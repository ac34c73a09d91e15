#include "wavpackplugin/wavpackplugin.h"

namespace wavpackplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace wavpackplugin
