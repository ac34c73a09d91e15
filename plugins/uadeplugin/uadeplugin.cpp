#include "plugins/uadeplugin/uadeplugin.h"

namespace uadeplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace uadeplugin
