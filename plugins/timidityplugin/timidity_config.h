// Our reader of "timidity.cfg": patch names and options into the tone banks
// and drum sets of timidity.h, directories into its search path.
#pragma once

// Reads the configuration file name (found through open_file). 0 when the
// whole file was read; -1 when it cannot be opened or "source" nests deeper
// than 50 files (or one read has opened 1000 files); -2 at the first syntax
// error, the lines before it staying in effect.
int read_config_file(const char* name);
