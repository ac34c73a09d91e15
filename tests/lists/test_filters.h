// Filters for the list tests, standing in for the engine's: songs are the
// names ending in .mod, .mp3 or .sid.
#pragma once

#include "player/list_filter.h"
#include "player/plugin_helpers.h"

inline bool is_test_song(const char* name)
{
    return has_extension(name, ".mod") || has_extension(name, ".mp3") ||
           has_extension(name, ".sid");
}

inline bool test_browser_filter(MusicPlayer*, const char* name)
{
    return is_test_song(name) || is_archive(name) || is_playlist(name);
}

inline bool test_zip_filter(MusicPlayer* context, const char* name)
{
    return !is_archive(name) && test_browser_filter(context, name);
}
