#include "plugins/aplugin/aplugin.h"

namespace aplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace aplugin
