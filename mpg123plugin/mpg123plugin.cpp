#include "mpg123plugin/mpg123plugin.h"

namespace mpg123plugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace mpg123plugin
