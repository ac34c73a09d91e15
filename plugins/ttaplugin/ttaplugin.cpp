#include "plugins/ttaplugin/ttaplugin.h"

namespace ttaplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace ttaplugin
