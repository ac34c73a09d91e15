#include "emu/amiga/hunk_loader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace amiga {

namespace {

enum : uint32_t {
    kHunkName = 0x3E8,
    kHunkCode = 0x3E9,
    kHunkData = 0x3EA,
    kHunkBss = 0x3EB,
    kHunkReloc32 = 0x3EC,
    kHunkSymbol = 0x3F0,
    kHunkDebug = 0x3F1,
    kHunkEnd = 0x3F2,
    kHunkHeader = 0x3F3,
    kHunkDrel32 = 0x3F7,
    kHunkReloc32Short = 0x3FC,
};

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void put_be32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool long_word(uint32_t* value)
    {
        if (size_ - at_ < 4)
            return false;
        *value = be32(data_ + at_);
        at_ += 4;
        return true;
    }
    bool word(uint32_t* value)
    {
        if (size_ - at_ < 2)
            return false;
        *value = uint32_t(data_[at_]) << 8 | data_[at_ + 1];
        at_ += 2;
        return true;
    }
    bool skip(uint64_t bytes)
    {
        if (size_ - at_ < bytes)
            return false;
        at_ += size_t(bytes);
        return true;
    }
    void align_long() { at_ = std::min(size_, (at_ + 3) & ~size_t(3)); }
    const uint8_t* here() const { return data_ + at_; }
    bool at_end() const { return at_ == size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct Hunk {
    uint32_t address = 0;
    uint32_t size = 0;  // bytes
};

class Loader {
public:
    Loader(const uint8_t* file, size_t size, uint8_t* memory, uint32_t memory_size, HunkLayout layout)
        : in_(file, size), memory_(memory), memory_size_(memory_size),
          header_bytes_(layout == HunkLayout::SegmentList ? 8 : 0)
    {
    }

    bool load(uint32_t destination, LoadedHunks* loaded, std::string* error)
    {
        const bool laid_out = header(destination);
        loaded->needed = needed_;
        if (!laid_out || !bodies()) {
            *error = error_;
            return false;
        }
        if (header_bytes_)
            link_segments();
        loaded->first = hunks_[0].address;
        loaded->size = end_ - start_;
        loaded->hunks = int(hunks_.size());
        return true;
    }

private:
    bool fail(const char* why)
    {
        if (error_.empty())
            error_ = why;
        return false;
    }

    bool header(uint32_t destination)
    {
        uint32_t id = 0, names = 0, table = 0, first = 0, last = 0;
        if (!in_.long_word(&id) || id != kHunkHeader)
            return fail("not a hunk executable");
        if (!in_.long_word(&names) || names != 0)
            return fail("resident libraries are not supported");
        if (!in_.long_word(&table) || !in_.long_word(&first) || !in_.long_word(&last))
            return fail("truncated header");
        if (first > last || last >= table || last - first >= 0x10000)
            return fail("bad hunk table");
        first_ = first;
        const uint64_t start = (uint64_t(destination) + 3) & ~uint64_t(3);
        uint64_t at = start;
        for (uint32_t i = first; i <= last; i++) {
            uint32_t size = 0, extra = 0;
            if (!in_.long_word(&size))
                return fail("truncated header");
            if ((size >> 30) == 3 && !in_.long_word(&extra))
                return fail("truncated header");
            Hunk hunk;
            at += header_bytes_;
            hunk.address = uint32_t(at);
            hunk.size = (size & 0x3FFFFFFF) * 4;
            at += hunk.size;
            if (at - start > UINT32_MAX)
                return fail("hunks do not fit into memory");
            hunks_.push_back(hunk);
        }
        needed_ = uint32_t(at - start);
        if (at > memory_size_)
            return fail("hunks do not fit into memory");
        start_ = uint32_t(start);
        end_ = uint32_t(at);
        std::memset(memory_ + start_, 0, end_ - start_);
        return true;
    }

    void link_segments()
    {
        for (size_t i = 0; i < hunks_.size(); i++) {
            const uint32_t next = i + 1 < hunks_.size() ? (hunks_[i + 1].address - 4) >> 2 : 0;
            put_be32(memory_ + hunks_[i].address - 8, hunks_[i].size + 8);
            put_be32(memory_ + hunks_[i].address - 4, next);
        }
    }

    bool bodies()
    {
        size_t current = 0;
        bool have_body = false;
        // What follows the last hunk (padding, the memory after a loaded file) is not read.
        while (!in_.at_end() && current < hunks_.size()) {
            uint32_t type = 0;
            if (!in_.long_word(&type))
                return fail("truncated hunk");
            type &= 0x3FFFFFFF;
            switch (type) {
            case kHunkCode:
            case kHunkData:
            case kHunkBss:
                if (have_body)
                    return fail("missing hunk end");
                if (!contents(type, hunks_[current]))
                    return false;
                have_body = true;
                break;
            case kHunkReloc32:
                if (!have_body || !relocations(hunks_[current], false))
                    return fail("bad relocations");
                break;
            case kHunkReloc32Short:
            case kHunkDrel32:
                if (!have_body || !relocations(hunks_[current], true))
                    return fail("bad relocations");
                break;
            case kHunkSymbol:
                if (!symbols())
                    return fail("bad symbols");
                break;
            case kHunkDebug:
            case kHunkName: {
                uint32_t longs = 0;
                if (!in_.long_word(&longs) || !in_.skip(uint64_t(longs) * 4))
                    return fail("truncated hunk");
                break;
            }
            case kHunkEnd:
                if (!have_body)
                    return fail("hunk end without a hunk");
                have_body = false;
                current++;
                break;
            default:
                return fail("unknown hunk type");
            }
        }
        if (have_body)
            current++;
        if (current != hunks_.size())
            return fail("fewer hunks than the header lists");
        return true;
    }

    bool contents(uint32_t type, const Hunk& hunk)
    {
        uint32_t longs = 0;
        if (!in_.long_word(&longs))
            return fail("truncated hunk");
        const uint64_t bytes = uint64_t(longs & 0x3FFFFFFF) * 4;
        if (bytes > hunk.size)
            return fail("hunk larger than its table entry");
        if (type == kHunkBss)
            return true;
        const uint8_t* data = in_.here();
        if (!in_.skip(bytes))
            return fail("truncated hunk");
        std::memcpy(memory_ + hunk.address, data, size_t(bytes));
        return true;
    }

    bool relocations(const Hunk& hunk, bool short_form)
    {
        for (;;) {
            uint32_t count = 0, target = 0;
            if (!(short_form ? in_.word(&count) : in_.long_word(&count)))
                return false;
            if (count == 0)
                break;
            if (!(short_form ? in_.word(&target) : in_.long_word(&target)) || target < first_ ||
                target - first_ >= hunks_.size())
                return false;
            for (uint32_t i = 0; i < count; i++) {
                uint32_t offset = 0;
                if (!(short_form ? in_.word(&offset) : in_.long_word(&offset)))
                    return false;
                if (hunk.size < 4 || offset > hunk.size - 4)
                    return false;
                uint8_t* p = memory_ + hunk.address + offset;
                put_be32(p, be32(p) + hunks_[target - first_].address);
            }
        }
        if (short_form)
            in_.align_long();
        return true;
    }

    bool symbols()
    {
        for (;;) {
            uint32_t longs = 0;
            if (!in_.long_word(&longs))
                return false;
            if (longs == 0)
                return true;
            if (!in_.skip(uint64_t(longs & 0xFFFFFF) * 4 + 4))
                return false;
        }
    }

    Reader in_;
    uint8_t* memory_;
    uint32_t memory_size_;
    uint32_t header_bytes_;
    std::vector<Hunk> hunks_;
    uint32_t first_ = 0;
    uint32_t start_ = 0, end_ = 0;
    uint32_t needed_ = 0;
    std::string error_;
};

}  // namespace

bool load_hunks(const uint8_t* file, size_t size, uint8_t* memory, uint32_t memory_size, uint32_t destination,
                LoadedHunks* loaded, std::string* error, HunkLayout layout)
{
    if (destination > memory_size) {
        *error = "destination outside memory";
        return false;
    }
    return Loader(file, size, memory, memory_size, layout).load(destination, loaded, error);
}

}  // namespace amiga
