#include "player/plugin_registry.h"

#include "aplugin/aplugin.h"
#include "faadplugin/faadplugin.h"
#include "flacplugin/flacplugin.h"
#include "gmeplugin/gmeplugin.h"
#include "hvlplugin/hvlplugin.h"
#include "modplugin/modplugin.h"
#include "mpg123plugin/mpg123plugin.h"
#include "sc68plugin/sc68plugin.h"
#include "sidplugin/sidplugin.h"
#include "stsoundplugin/stsoundplugin.h"
#include "timidityplugin/timidityplugin.h"
#include "ttaplugin/ttaplugin.h"
#include "uadeplugin/uadeplugin.h"
#include "vgmstreamplugin/vgmstreamplugin.h"
#include "vorbisplugin/vorbisplugin.h"
#include "wavpackplugin/wavpackplugin.h"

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
