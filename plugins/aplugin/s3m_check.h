// AdPlug's S3M loader reads each packed pattern until it has seen 64 row
// ends and does not stop at the end of the file, where its reads return
// 0xFF for ever: a damaged pattern hangs it. This walks the patterns first.
#pragma once

#include <cstdint>
#include <vector>

namespace aplugin {

// True when the file's header and its tables fit in it and every pattern's
// packed rows end within the file.
bool s3m_patterns_end_in_file(const std::vector<uint8_t>& file);

// The same for a file on disk; false when it cannot be read.
bool s3m_file_patterns_end_in_file(const char* path);

}  // namespace aplugin
