// Filters that decide which directory entries a list shows.
#pragma once

class MusicPlayer;

// Returns true to show the entry `name`. The context is the MusicPlayer whose
// plug-ins decide what is playable.
using ListFilter = bool (*)(MusicPlayer* context, const char* name);

// File list and play list: a name some plug-in takes, an archive or a playlist.
bool browser_filter(MusicPlayer* context, const char* name);
// Inside an archive: as browser_filter, but never another archive.
bool zip_filter(MusicPlayer* context, const char* name);
// Save list: ".vpl" files only.
bool is_saved_playlist(MusicPlayer* context, const char* name);
