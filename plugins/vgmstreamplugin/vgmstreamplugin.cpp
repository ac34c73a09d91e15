#include "plugins/vgmstreamplugin/vgmstreamplugin.h"

namespace vgmstreamplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace vgmstreamplugin
