#include "plugins/stsoundplugin/lh5_unpack.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" {
#include <lhasa.h>
}

namespace ymfile {

namespace {

struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int read_memory(void* handle, void* buf, size_t len)
{
    MemorySource* source = static_cast<MemorySource*>(handle);
    size_t n = std::min(len, source->size - source->pos);
    memcpy(buf, source->data + source->pos, n);
    source->pos += n;
    return int(n);
}

int skip_memory(void* handle, size_t bytes)
{
    MemorySource* source = static_cast<MemorySource*>(handle);
    if (bytes > source->size - source->pos)
        return 0;
    source->pos += bytes;
    return 1;
}

// The CRC-16 of LHA members (reflected polynomial 0xA001, start 0).
uint16_t crc16(const std::vector<uint8_t>& bytes)
{
    uint16_t crc = 0;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

const LHAInputStreamType kMemoryStream = {read_memory, skip_memory, nullptr};

struct StreamFree {
    void operator()(LHAInputStream* s) const { lha_input_stream_free(s); }
};
struct ReaderFree {
    void operator()(LHAReader* r) const { lha_reader_free(r); }
};

}  // namespace

bool is_lha(const uint8_t* data, size_t size)
{
    return size >= 22 && data[2] == '-' && data[3] == 'l' && data[4] == 'h' && data[6] == '-';
}

bool unpack_first_member(const uint8_t* data, size_t size, size_t max_size, std::vector<uint8_t>& out,
                         std::string& error)
{
    MemorySource source{data, size, 0};
    std::unique_ptr<LHAInputStream, StreamFree> stream(lha_input_stream_new(&kMemoryStream, &source));
    if (!stream) {
        error = "out of memory";
        return false;
    }
    std::unique_ptr<LHAReader, ReaderFree> reader(lha_reader_new(stream.get()));
    LHAFileHeader* header = reader ? lha_reader_next_file(reader.get()) : nullptr;
    if (!header) {
        error = "no member in the packed file";
        return false;
    }
    if (header->length == 0 || header->length > max_size) {
        error = "packed member size out of range";
        return false;
    }
    out.assign(header->length, 0);
    size_t got = 0;
    while (got < out.size()) {
        size_t n = lha_reader_read(reader.get(), out.data() + got, out.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    if (got != out.size()) {
        error = "packed member ends early";
        return false;
    }
    if (crc16(out) != header->crc) {
        error = "packed member fails its CRC";
        return false;
    }
    return true;
}

}  // namespace ymfile
