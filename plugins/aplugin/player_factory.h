// Picks the AdPlug player for a file by its extension alone and loads the
// file into it. No player is ever tried on a file of another extension.
#pragma once

#include <adplug/fprovide.h>
#include <adplug/opl.h>
#include <adplug/player.h>

#include <string>

namespace aplugin {

// One row of a player table: a player class's factory and the extensions it
// is tried on.
struct PlayerRow {
    CPlayer* (*factory)(Copl* opl);  // null ends the table
    const char* type;                // for people reading the table
    const char* extensions;          // texts such as ".xad", each ended by NUL; an empty text ends them
};

// The players in the order they are tried, ended by a row without factory.
extern const PlayerRow kPlayerTable[];

// The n-th extension (from 0) of an extension list; NULL past the last one.
const char* get_extension(const char* extensions, int n);

// True when the file name ends with one of the row's extensions, ignoring case.
bool row_takes(const PlayerRow& row, const std::string& file_name);

// Walks the table in order: every row that takes the name creates a player
// for opl and lets it load the file through provider. The first player that
// loads it is returned, owned by the caller; every other is deleted. NULL
// when none loads the file.
CPlayer* create_player(const std::string& file_name, Copl* opl, const CFileProvider& provider,
                       const PlayerRow* table = kPlayerTable);

}  // namespace aplugin
