#include "gmeplugin/gmeplugin.h"

namespace gmeplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace gmeplugin
