#include "plugins/aplugin/player_factory.h"

#include <strings.h>

// rol.h calls stricmp, which AdPlug's own build maps to strcasecmp.
inline int stricmp(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

#include <adplug/a2m.h>
#include <adplug/adl.h>
#include <adplug/adtrack.h>
#include <adplug/amd.h>
#include <adplug/bam.h>
#include <adplug/bmf.h>
#include <adplug/cff.h>
#include <adplug/cmf.h>
#include <adplug/cmfmcsop.h>
#include <adplug/d00.h>
#include <adplug/dfm.h>
#include <adplug/dmo.h>
#include <adplug/dro.h>
#include <adplug/dro2.h>
#include <adplug/dtm.h>
#include <adplug/flash.h>
#include <adplug/fmc.h>
#include <adplug/got.h>
#include <adplug/herad.h>
#include <adplug/hsc.h>
#include <adplug/hsp.h>
#include <adplug/hybrid.h>
#include <adplug/hyp.h>
#include <adplug/imf.h>
#include <adplug/jbm.h>
#include <adplug/ksm.h>
#include <adplug/lds.h>
#include <adplug/mad.h>
#include <adplug/mdi.h>
#include <adplug/mid.h>
#include <adplug/mkj.h>
#include <adplug/msc.h>
#include <adplug/mtk.h>
#include <adplug/mus.h>
#include <adplug/psi.h>
#include <adplug/rad2.h>
#include <adplug/rat.h>
#include <adplug/raw.h>
#include <adplug/rix.h>
#include <adplug/rol.h>
#include <adplug/s3m.h>
#include <adplug/sa2.h>
#include <adplug/sng.h>
#include <adplug/sop.h>
#include <adplug/u6m.h>
#include <adplug/xsm.h>

#include <cstring>
#include <memory>

namespace aplugin {

// Each extension goes to the players Debian's AdPlug tries on it, in its
// order: RAD files (versions 1 and 2) to Crad2Player, version 2 DRO files to
// Cdro2Player after CdroPlayer, and CMF files to CcmfPlayer, then to the Macs
// Opera player whose files share the extension (CmidPlayer takes no CMF).
// Its VGM player is left out: the game-music plug-in, tried first, takes
// .vgm and .vgz.
const PlayerRow kPlayerTable[] = {
    {ChscPlayer::factory, "HSC-Tracker", ".hsc\0"},
    {CsngPlayer::factory, "SNGPlay", ".sng\0"},
    {CimfPlayer::factory, "Apogee IMF", ".imf\0.wlf\0.adlib\0"},
    {Ca2mLoader::factory, "Adlib Tracker 2", ".a2m\0"},
    {CadtrackLoader::factory, "Adlib Tracker", ".sng\0"},
    {CamdLoader::factory, "AMUSIC", ".amd\0"},
    {CbamPlayer::factory, "Bob's Adlib Music", ".bam\0"},
    {CcmfPlayer::factory, "Creative Music File", ".cmf\0"},
    {Cd00Player::factory, "Packed EdLib", ".d00\0"},
    {CdfmLoader::factory, "Digital-FM", ".dfm\0"},
    {ChspLoader::factory, "HSC Packed", ".hsp\0"},
    {CksmPlayer::factory, "Ken Silverman Music", ".ksm\0"},
    {CmadLoader::factory, "Mlat Adlib Tracker", ".mad\0"},
    {CmusPlayer::factory, "AdLib MIDI/IMS Format", ".mus\0.ims\0"},
    {CmdiPlayer::factory, "AdLib MIDIPlay File", ".mdi\0"},
    {CmidPlayer::factory, "MIDI", ".mid\0.sci\0.laa\0"},
    {CmkjPlayer::factory, "MKJamz", ".mkj\0"},
    {CcffLoader::factory, "Boomtracker", ".cff\0"},
    {CdmoLoader::factory, "TwinTeam", ".dmo\0"},
    {Cs3mPlayer::factory, "Scream Tracker 3", ".s3m\0"},
    {CdtmLoader::factory, "DeFy Adlib Tracker", ".dtm\0"},
    {CfmcLoader::factory, "Faust Music Creator", ".sng\0"},
    {CmtkLoader::factory, "MPU-401 Trakker", ".mtk\0"},
    {Crad2Player::factory, "Reality ADlib Tracker", ".rad\0"},
    {CrawPlayer::factory, "RdosPlay RAW", ".rac\0.raw\0"},
    {Csa2Loader::factory, "Surprise! Adlib Tracker", ".sat\0.sa2\0"},
    {CxadbmfPlayer::factory, "xad: BMF Adlib Tracker", ".xad\0.bmf\0"},
    {CxadflashPlayer::factory, "xad: Flash", ".xad\0"},
    {CxadhybridPlayer::factory, "xad: Hybrid", ".xad\0"},
    {CxadhypPlayer::factory, "xad: Hypnosis", ".xad\0"},
    {CxadpsiPlayer::factory, "xad: PSI", ".xad\0"},
    {CxadratPlayer::factory, "xad: rat", ".xad\0"},
    {CldsPlayer::factory, "LOUDNESS Sound System", ".lds\0"},
    {Cu6mPlayer::factory, "Ultima 6 Music", ".m\0"},
    {CrolPlayer::factory, "Adlib Visual Composer", ".rol\0"},
    {CxsmPlayer::factory, "eXtra Simple Music", ".xsm\0"},
    {CdroPlayer::factory, "DOSBox Raw OPL v0.1", ".dro\0"},
    {Cdro2Player::factory, "DOSBox Raw OPL v2.0", ".dro\0"},
    {CmscPlayer::factory, "Adlib MSC Player", ".msc\0"},
    {CrixPlayer::factory, "Softstar RIX OPL Music", ".rix\0"},
    {CadlPlayer::factory, "Westwood ADL", ".adl\0"},
    {CjbmPlayer::factory, "JBM Adlib Music", ".jbm\0"},
    {CgotPlayer::factory, "God of Thunder Music", ".got\0"},
    {CcmfmacsoperaPlayer::factory, "SoundFX Macs Opera CMF", ".cmf\0"},
    {CsopPlayer::factory, "Note Sequencer by sopepos", ".sop\0"},
    {CheradPlayer::factory, "Herbulot AdLib System", ".hsq\0.sqx\0.sdb\0.agd\0.ha2\0"},
    {nullptr, nullptr, nullptr},
};

const char* get_extension(const char* extensions, int n)
{
    const char* text = extensions;
    for (int i = 0; *text; i++) {
        if (i == n)
            return text;
        text += strlen(text) + 1;
    }
    return nullptr;
}

bool row_takes(const PlayerRow& row, const std::string& file_name)
{
    for (int n = 0; const char* extension = get_extension(row.extensions, n); n++)
        if (CFileProvider::extension(file_name, extension))
            return true;
    return false;
}

CPlayer* create_player(const std::string& file_name, Copl* opl, const CFileProvider& provider,
                       const PlayerRow* table)
{
    for (const PlayerRow* row = table; row->factory; row++) {
        if (!row_takes(*row, file_name))
            continue;
        std::unique_ptr<CPlayer> player(row->factory(opl));
        if (player && player->load(file_name, provider))
            return player.release();
    }
    return nullptr;
}

}  // namespace aplugin
