/*
 * Decides which names a list shows; with a null context browser_filter still accepts archives and
 * playlists, and zip_filter turns archives away first.
 */
#include "player/list_filter.h"

#include "player/music_player.h"
#include "player/plugin_helpers.h"

bool browser_filter(MusicPlayer* context, const char* name)
{
    return (context && context->CanHandle(name)) || is_archive(name) || is_playlist(name);
}

bool zip_filter(MusicPlayer* context, const char* name)
{
    return !is_archive(name) && browser_filter(context, name);
}

bool is_saved_playlist(MusicPlayer*, const char* name)
{
    return has_extension(name, ".vpl");
}
