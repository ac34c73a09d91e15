#include "player/plugin_registry.h"

#include "plugins/aplugin/aplugin.h"
#include "plugins/faadplugin/faadplugin.h"
#include "plugins/flacplugin/flacplugin.h"
#include "plugins/gmeplugin/gmeplugin.h"
#include "plugins/hvlplugin/hvlplugin.h"
#include "plugins/modplugin/modplugin.h"
#include "plugins/mpg123plugin/mpg123plugin.h"
#include "plugins/sc68plugin/sc68plugin.h"
#include "plugins/sidplugin/sidplugin.h"
#include "plugins/stsoundplugin/stsoundplugin.h"
#include "plugins/timidityplugin/timidityplugin.h"
#include "plugins/ttaplugin/ttaplugin.h"
#include "plugins/uadeplugin/uadeplugin.h"
#include "plugins/vgmstreamplugin/vgmstreamplugin.h"
#include "plugins/vorbisplugin/vorbisplugin.h"
#include "plugins/wavpackplugin/wavpackplugin.h"

const std::vector<PluginRegistration>& default_plugin_registrations()
{
    // The first plug-in whose can_handle takes a name is tried first:
    // Timidity gets ".mid" before adplug, adplug gets ".s3m" before modplug,
    // and the Amiga plug-in, which takes many names by prefix, comes last.
    static const std::vector<PluginRegistration> registrations = {
        mpg123plugin::get_plugin,   gmeplugin::get_plugin,      sidplugin::get_plugin,
        vorbisplugin::get_plugin,   flacplugin::get_plugin,     wavpackplugin::get_plugin,
        ttaplugin::get_plugin,      faadplugin::get_plugin,     timidityplugin::get_plugin,
        stsoundplugin::get_plugin,  hvlplugin::get_plugin,      sc68plugin::get_plugin,
        aplugin::get_plugin,        modplugin::get_plugin,      vgmstreamplugin::get_plugin,
        uadeplugin::get_plugin,
    };
    return registrations;
}
