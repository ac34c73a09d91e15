#include "plugins/timidityplugin/timidityplugin.h"

namespace timidityplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace timidityplugin
