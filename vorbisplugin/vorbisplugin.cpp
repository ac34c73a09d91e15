#include "vorbisplugin/vorbisplugin.h"

namespace vorbisplugin {

// Not built yet: stays out of the registry.
Plugin* get_plugin()
{
    return nullptr;
}

}  // namespace vorbisplugin
