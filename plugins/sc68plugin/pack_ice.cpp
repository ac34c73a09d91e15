#include "plugins/sc68plugin/pack_ice.h"

#include <cstdio>
#include <iterator>

#include "player/plugin_helpers.h"

namespace sc68plugin {

namespace {

constexpr size_t kHeader = 12;
constexpr uint32_t kMagic = 0x49434521;     // "ICE!"
constexpr uint32_t kOldMagic = 0x49636521;  // "Ice!"
// The most bytes one bit of the stream can give: a reference of 1033 bytes
// costs at least 22 bits with the empty literal run before it.
constexpr uint64_t kMostBytesPerBit = 47;

// A code class: so many extra bits on top of a base value.
struct CodeClass {
    int bits;
    int base;
};

// Literal runs longer than one: each class but the last escapes to the next
// with its all-ones value.
constexpr CodeClass kRunClasses[] = {{2, 2}, {2, 5}, {3, 8}, {8, 15}, {15, 270}};
// Back-reference lengths, chosen by the count of leading one bits (up to 4).
constexpr CodeClass kLengthClasses[] = {{0, 2}, {0, 3}, {1, 4}, {2, 6}, {10, 10}};
// Distances of longer references, less their length, by the count of leading
// one bits (up to 2); -1 stands for a distance of one (a repeated byte).
constexpr CodeClass kDistanceClasses[] = {{8, 31}, {5, -1}, {12, 287}};
// Distances of two-byte references, after one selecting bit.
constexpr CodeClass kPairDistanceClasses[] = {{6, 1}, {9, 65}};

// The packed stream from its end towards its start. Its bytes are either
// literals or bit-buffer bytes whose bits are taken from the top; the lowest
// set bit of the buffer marks where its bits end. Reading past the start
// gives zeros and marks the stream as run out.
class BackwardStream {
public:
    BackwardStream(const uint8_t* begin, const uint8_t* end) : begin_(begin), at_(end) { buffer_ = byte(); }

    uint8_t byte()
    {
        if (at_ == begin_) {
            run_out_ = true;
            return 0;
        }
        return *--at_;
    }

    int bit()
    {
        int top = buffer_ >> 7;
        buffer_ = uint8_t(buffer_ << 1);
        if (buffer_ == 0) {  // the marker went out: eight bits from the next byte
            const uint8_t next = byte();
            top = next >> 7;
            buffer_ = uint8_t(next << 1 | 1);
        }
        return top;
    }

    // count bits, the first read the highest.
    int bits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; i++)
            value = value << 1 | bit();
        return value;
    }

    // Leading one bits, at most `most`.
    int ones(int most)
    {
        int count = 0;
        while (count < most && bit())
            count++;
        return count;
    }

    bool run_out() const { return run_out_; }

private:
    const uint8_t* begin_;
    const uint8_t* at_;
    uint8_t buffer_ = 0;
    bool run_out_ = false;
};

bool fail(const char* why)
{
    std::fprintf(stderr, "sc68plugin - ICE data refused: %s\n", why);
    return false;
}

// Rebuilds `out` from its end; `left_` counts the bytes not yet written.
class Unpacker {
public:
    Unpacker(BackwardStream* stream, std::vector<uint8_t>* out) : in_(*stream), out_(*out), left_(out->size()) {}

    bool run()
    {
        for (;;) {
            if (!literals())
                return false;
            if (left_ == 0)
                break;
            if (!reference())
                return false;
        }
        // A set bit after the data asks for a picture transform, which music never uses.
        if (in_.bit() && !in_.run_out())
            return fail("picture-packed data, which is not supported");
        return true;
    }

private:
    int run_length()
    {
        if (!in_.bit())
            return 1;
        size_t i = 0;
        int value = in_.bits(kRunClasses[0].bits);
        while (value == (1 << kRunClasses[i].bits) - 1 && i + 1 < std::size(kRunClasses))
            value = in_.bits(kRunClasses[++i].bits);
        return kRunClasses[i].base + value;
    }

    bool literals()
    {
        if (!in_.bit())
            return !in_.run_out() || fail("the stream ends early");
        const size_t count = size_t(run_length());
        if (count > left_)
            return fail("literals run before the start");
        for (size_t i = 0; i < count; i++)
            out_[--left_] = in_.byte();
        return !in_.run_out() || fail("the stream ends early");
    }

    bool reference()
    {
        const CodeClass& length_class = kLengthClasses[in_.ones(4)];
        const size_t length = size_t(length_class.base + in_.bits(length_class.bits));
        size_t distance = 0;
        if (length == 2) {
            const CodeClass& c = kPairDistanceClasses[in_.bit()];
            distance = size_t(c.base + in_.bits(c.bits));
        } else {
            const CodeClass& c = kDistanceClasses[in_.ones(2)];
            const int beyond = c.base + in_.bits(c.bits);
            distance = beyond < 0 ? 1 : size_t(beyond) + length;
        }
        if (in_.run_out())
            return fail("the stream ends early");
        if (length > left_)
            return fail("a back-reference runs before the start");
        if (distance > out_.size() - left_)
            return fail("a back-reference reaches past the end");
        for (size_t i = 0; i < length; i++) {
            left_--;
            out_[left_] = out_[left_ + distance];
        }
        return true;
    }

    BackwardStream& in_;
    std::vector<uint8_t>& out_;
    size_t left_;
};

}  // namespace

bool is_ice(const uint8_t* data, size_t size)
{
    if (size < 4)
        return false;
    const uint32_t magic = read_be32(data);
    return magic == kMagic || magic == kOldMagic;
}

std::optional<std::vector<uint8_t>> unpack_ice(const uint8_t* data, size_t size)
{
    if (size < kHeader || !is_ice(data, size)) {
        fail("no ICE header");
        return std::nullopt;
    }
    const uint32_t packed = read_be32(data + 4);
    const uint32_t unpacked = read_be32(data + 8);
    if (packed <= kHeader || packed > size) {
        fail("the packed size does not fit the file");
        return std::nullopt;
    }
    if (unpacked > kIceMaxUnpacked) {
        fail("the unpacked size is over 16 MB");
        return std::nullopt;
    }
    if (unpacked > uint64_t(packed - kHeader) * 8 * kMostBytesPerBit) {
        fail("the unpacked size is more than the stream can hold");
        return std::nullopt;
    }
    BackwardStream stream(data + kHeader, data + packed);
    std::vector<uint8_t> out(unpacked);
    if (!Unpacker(&stream, &out).run())
        return std::nullopt;
    return out;
}

}  // namespace sc68plugin
