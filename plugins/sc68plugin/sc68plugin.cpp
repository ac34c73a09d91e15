#include "plugins/sc68plugin/sc68plugin.h"

namespace sc68plugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace sc68plugin
