// AdPlug trusts the tables of some kinds of file further than the file
// goes: these walk them first.
#pragma once

#include <cstdint>
#include <vector>

namespace aplugin {

// AdPlug's S3M loader reads each packed pattern until it has seen 64 row
// ends and does not stop at the end of the file, where its reads return
// 0xFF for ever: a damaged pattern hangs it. True when the file's header and
// its tables fit in it and every pattern's packed rows end within the file.
bool s3m_patterns_end_in_file(const std::vector<uint8_t>& file);

// AdPlug's SNGPlay player reads as many pairs as an "ObsM" file's header
// claims, and starts and loops where the header says, checking none of it:
// out of the pairs, its reads crash. True when the pairs lie within the file
// and the start and the loop among them.
bool sng_pairs_in_file(const std::vector<uint8_t>& file);

// Why AdPlug must not be given the file at path, by the checks above; null
// when it may, or when the file cannot be read (its load then fails).
const char* file_fault(const char* path);

}  // namespace aplugin
