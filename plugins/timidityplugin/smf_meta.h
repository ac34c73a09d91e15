// A scan of a Standard MIDI File for its first text and copyright meta events,
// which WildMidi does not give back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SmfMeta {
    std::optional<std::string> text;  // meta event 1
    std::optional<std::string> copyright;  // meta event 2
    std::vector<size_t> copyright_types;  // offsets of the type byte of every copyright event
};

// Offset of the "MThd" header: 0, or 20 inside a RIFF "RMID" file; -1 when
// the data is no Standard MIDI File.
long smf_header_offset(const uint8_t* data, size_t size);

// The first of each kind in file order (track by track), and where every
// copyright event is. A damaged track ends the scan of that track; what was
// found before stays.
SmfMeta scan_smf_meta(const uint8_t* data, size_t size);
