// LH5-packed YM files: the first member of an LHA archive, through liblhasa.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ymfile {

// True when the bytes start with an LHA level 0-2 member header of an LH
// method ("-lh?-" at offset 2).
bool is_lha(const uint8_t* data, size_t size);

// Unpacks the first member into out; false with a reason in error when the
// archive is damaged, its member is empty or larger than max_size.
bool unpack_first_member(const uint8_t* data, size_t size, size_t max_size, std::vector<uint8_t>& out,
                         std::string& error);

}  // namespace ymfile
