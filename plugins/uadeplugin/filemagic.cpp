#include "plugins/uadeplugin/filemagic.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace uadeplugin {

namespace {

// The bytes read, with every access past them reading as zero. Offsets are
// 64-bit so that sums of file values never wrap.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(int64_t(size)) {}

    int64_t size() const { return size_; }
    unsigned byte(int64_t at) const { return at >= 0 && at < size_ ? data_[at] : 0; }
    unsigned word(int64_t at) const { return byte(at) << 8 | byte(at + 1); }
    uint32_t u32(int64_t at) const { return uint32_t(word(at)) << 16 | word(at + 2); }
    bool text(int64_t at, const char* tag) const
    {
        for (size_t i = 0; tag[i]; i++)
            if (byte(at + int64_t(i)) != uint8_t(tag[i]))
                return false;
        return true;
    }
    // A tag followed by its NUL, as in "LME" and a zero byte.
    bool text0(int64_t at, const char* tag) const
    {
        return text(at, tag) && byte(at + int64_t(std::strlen(tag))) == 0;
    }
    bool text_nocase(int64_t at, const char* tag) const
    {
        for (size_t i = 0; tag[i]; i++)
            if (std::tolower(int(byte(at + int64_t(i)))) != std::tolower(uint8_t(tag[i])))
                return false;
        return true;
    }
    bool bytes(int64_t at, std::initializer_list<unsigned> values) const
    {
        for (unsigned value : values)
            if (byte(at++) != value)
                return false;
        return true;
    }
    // Whether [at, at + length) lies inside the bytes read.
    bool holds(int64_t at, int64_t length) const { return at >= 0 && at + length <= size_; }

  private:
    const uint8_t* data_;
    int64_t size_;
};

struct Tag {
    const char* tag;
    const char* name;
};

// The composer tags of this table are left out: those formats are known by
// their names only.
const Tag kTagsAt36[] = {
    {"BEATHOVEN", "BSS"}, {"RIFFRAFF", "RIFF"}, {"!SOPROL!", "SPL"}, {"F.PLAYER", "FP"},
};

const Tag kTagsAt0[] = {
    {"DIGI Booster", "DIGI"}, {"OKTASONG", "OKT"},   {"SYNTRACKER", "SYNMOD"}, {"OBISYNTHPACK", "OSP"},
    {"SOARV1.0", "SA"},       {"AON4", "AON4"},      {"AON8", "AON8"},         {"ARP.", "MTP2"},
    {"AmBk", "ABK"},          {"FUCO", "BSI"},       {"MMU2", "DSS"},          {"GLUE", "GLUE"},
    {"ISM!", "IS"},           {"IS20", "IS20"},      {"SMOD", "FC13"},         {"FC14", "FC14"},
    {"MMDC", "MMDC"},         {"MSOB", "MSO"},       {"MODU", "NTP"},          {"BeEp", "JAM"},
    {"ALL ", "DM1"},          {"YMST", "YM"},        {"AMC ", "AMC"},          {"P40A", "P40A"},
    {"P40B", "P40B"},         {"P41A", "P41A"},      {"P50A", "P50A"},         {"P60A", "P60A"},
    {"P61A", "P61A"},         {"SNT!", "PRU2"},      {"MEXX_TP2", "TP2"},      {"CPLX_TP3", "TP3"},
    {"MEXX", "TP1"},          {"PM40", "PM40"},      {"FC-M", "FC-M"},         {"E.M.S. V6.", "EMSV6"},
    {"MCMD", "MCMD_org"},     {"STP3", "STP3"},      {"MTM", "MTM"},           {"Extended Module:", "XM"},
    {"MLEDMODL", "ML"},       {"FTM", "FTM"},        {"MXTX", "MXTX"},         {"M1.0", "FUZZ"},
    {"MSNG", "TPU"},          {"YM!", ""},           {"ST1.2 ModuleINFO", ""}, {"AudioSculpture10", ""},
};

// The name of the first row whose tag stands at offset, trying a row only
// when the tag lies inside the bytes read.
template <size_t N>
std::optional<std::string> chk_id_offset(const Bytes& b, const Tag (&table)[N], int64_t offset)
{
    for (const Tag& row : table)
        if (b.holds(offset, int64_t(std::strlen(row.tag))) && b.text(offset, row.tag))
            return std::string(row.name);
    return std::nullopt;
}

// The largest entry of an order list of 128 patterns.
unsigned largest_order(const Bytes& b, int64_t orders)
{
    unsigned most = 0;
    for (int i = 0; i < 128; i++)
        most = std::max(most, b.byte(orders + i));
    return most;
}

struct SampleHeader {
    unsigned length, finetune, volume, repeat_start, repeat_length;
};

SampleHeader sample_header(const Bytes& b, int k)
{
    const int64_t at = 20 + 30 * int64_t(k);
    return {b.word(at + 22), b.byte(at + 24), b.byte(at + 25), b.word(at + 26), b.word(at + 28)};
}

// Walks the cells of patterns 0 .. patterns - 1 from header, stopping at the
// first cell that does not lie wholly inside the bytes read.
void take_census(const Bytes& b, int64_t header, int patterns, EffectCensus* census)
{
    for (int i = 0; i < patterns; i++) {
        for (int j = 0; j < 256; j++) {
            const int64_t cell = header + 1024 * int64_t(i) + 4 * j;
            if (!b.holds(cell, 4))
                return;
            const int command = int(b.byte(cell + 2) & 0x0F);
            const int argument = int(b.byte(cell + 3));
            if (command == 0 && argument == 0)
                continue;
            int entry = command;
            bool keep_largest = true;
            if (command == 15) {
                // Arguments from 0x20 on set the tempo, below it the speed.
                entry = argument >= 0x20 ? 14 : 15;
                keep_largest = entry == 15;
            } else if (command == 14) {
                entry = 16 + (argument >> 4);
                keep_largest = false;
            }
            census->counts[entry]++;
            if (keep_largest)
                census->largest[entry] = std::max(census->largest[entry], argument);
        }
    }
}

bool counted(const EffectCensus& c, std::initializer_list<int> entries)
{
    for (int e : entries)
        if (c.counts[e])
            return true;
    return false;
}

// Command 14 with sub-command 1 to 15.
bool extended_counted(const EffectCensus& c)
{
    for (int e = 17; e < 32; e++)
        if (c.counts[e])
            return true;
    return false;
}

int64_t modlentest_of(const Bytes& b, size_t header)
{
    int samples = 0;
    int64_t orders = 0;
    if (header == 600) {
        samples = 15;
        orders = 472;
    } else if (header == 1084) {
        samples = 31;
        orders = 952;
    } else {
        return -1;
    }
    if (b.size() < int64_t(header))
        return -1;
    const unsigned patterns = largest_order(b, orders);
    if (patterns > 100)
        return -1;
    int64_t size = int64_t(header) + (int64_t(patterns) + 1) * 1024;
    for (int k = 0; k < samples; k++)
        size += 2 * int64_t(sample_header(b, k).length);
    return size;
}

// Modules with 31 samples and an "M.K." tag; nullopt when no decision.
std::optional<std::string> analyse_31(const Bytes& b)
{
    int finetunes = 0, k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    for (int k = 0; k < 31; k++) {
        const SampleHeader h = sample_header(b, k);
        if (h.volume > 64)
            return std::nullopt;
        if (h.finetune != 0)
            finetunes++;
        if (h.finetune > 15)
            return std::nullopt;
        if (h.length != 0 && 2 * h.length < 2 * h.repeat_start + 2 * h.repeat_length)
            return std::string("MOD_DOC");
        if (h.repeat_start == 0) {
            if (h.length == 0)
                (h.repeat_length == 0 ? k1 : k2)++;
            else if (h.repeat_length == 1)
                k3++;
            else if (h.repeat_length == 0)
                k4++;
        }
    }
    const unsigned patterns = largest_order(b, 952);
    if (patterns > 100)
        return std::nullopt;
    // The tag's four bytes form the first cell examined.
    EffectCensus c;
    take_census(b, 1080, int(patterns), &c);

    const unsigned restart = b.byte(951), song_length = b.byte(950);
    if (extended_counted(c) || finetunes > 0)
        return std::string(restart == 0x7F || restart == 0x78 ? "MOD" : "MOD_COMP");
    if (restart == 0x7F && k4 <= k3 && k1 <= k2)
        return std::string("MOD");
    if (restart >= 128 || (restart == 0 && k3 < k4 && k2 < k1 && c.counts[16] == 0) ||
        counted(c, {5, 6, 7, 9}))
        return std::string("MOD_COMP");
    if (k3 < k4)
        return std::string("MOD_COMP");
    if (restart != 0 && restart <= song_length && k1 == 1 && k2 != 0)
        return std::string("MOD_NTK1");
    if (k1 <= k2)
        return std::string("MOD_NTK2");
    return std::string(c.counts[14] ? "MOD_COMP" : "MOD_NTK");
}

// Modules with 15 samples, when their layout fits; nullopt otherwise.
std::optional<std::string> analyse_15(const Bytes& b, int64_t realfilesize)
{
    if (b.size() < 2652 || realfilesize < 2652)
        return std::nullopt;
    if (modlentest_of(b, 600) != realfilesize)
        return std::nullopt;
    const unsigned song_length = b.byte(470);
    if (song_length < 1 || song_length > 128 || b.byte(499) == 1)
        return std::nullopt;
    const unsigned patterns = std::max(largest_order(b, 472), 1u);
    if (patterns >= 0x40)
        return std::nullopt;
    for (int k = 0; k < 15; k++)
        if (b.byte(45 + 30 * k) > 64 && b.byte(44 + 30 * k) != 0)
            return std::nullopt;

    int z1 = 0, z2 = 0, o = 0, g = 0, n = 0;
    for (int k = 0; k < 15; k++) {
        const SampleHeader h = sample_header(b, k);
        const int64_t name = 20 + 30 * int64_t(k);
        // Here the repeat start counts bytes.
        const int64_t repeat_end = 2 * int64_t(h.repeat_length) + h.repeat_start;
        if (h.length == 0) {
            z1 += h.volume == 0;
            z2 += h.repeat_length == 0;
        } else if (2 * int64_t(h.length) < repeat_end) {
            o++;
        }
        if (h.length < 10000 && repeat_end > 65535)
            g++;
        if ((b.text(name, "ST") || b.text(name, "st")) && b.byte(name + 2) == '-' && b.byte(name + 5) == ':')
            n++;
    }
    EffectCensus c;
    take_census(b, 600, int(patterns), &c);

    const bool restart_x = b.byte(471) == 'x';
    if (counted(c, {5, 6, 7, 8, 9}))
        return std::string("MOD15_ST-IV");
    if (counted(c, {12, 13, 14, 15, 16})) {
        if (c.counts[13] && c.largest[13] != 0)
            return std::string("MOD15_ST-IV");
        if (counted(c, {11, 13}))
            return std::string("MOD15");
        if (c.counts[10] || c.largest[1] > 14)
            return std::string("MOD15");
        return std::string(c.largest[2] < 15 ? "MOD15_MST" : "MOD15");
    }
    const auto slide = [](int arg) { return arg >= 1 && arg <= 0x1E; };
    if (slide(c.largest[1]) || slide(c.largest[2]) || c.counts[0] > 2)
        return std::string("MOD15");
    if (counted(c, {1, 2}))
        return std::string("MOD15_UST");
    if (n != 0 && z1 == 0 && z2 == 0 && restart_x)
        return std::string("MOD15_MST");
    if (o == 0 && g == 0 && !(n != 0 && restart_x))
        return std::string("MOD15_UST");
    return std::string("MOD15_MST");
}

// TFMX song files. Returns a name when the detection ends here; otherwise
// leaves "MDAT" in name when the file is one and the tests go on.
std::optional<std::string> analyse_tfmx(const Bytes& b, std::string* name)
{
    if (!b.text_nocase(0, "TFMX"))
        return std::nullopt;
    if (!(b.text_nocase(4, "-SONG") || b.text_nocase(4, "_SONG ") || b.text_nocase(4, "SONG") || b.byte(4) == ' '))
        return std::nullopt;
    *name = "MDAT";
    if (b.text(10, "by") || b.text(16, "  ") || b.text(16, "(Empty)") || b.text(16, "0=") || b.byte(4) == ' ') {
        if (b.u32(464) == 0 && b.word(14) != 0x0E60)
            *name = "TFMX1.5";
        return *name;
    }
    if ((b.word(14) == 0x08B0 && b.word(320) == 0x000B && b.word(466) == 0x0200 &&
         b.bytes(512, {0xFF, 0x00, 0x00, 0x00, 0x01, 0xF4, 0xFF, 0x00})) ||
        (b.word(14) == 0x0AB0 && b.word(320) == 0x0015 && b.word(466) == 0x0200 &&
         b.bytes(512, {0xEF, 0xFE, 0x00, 0x03, 0x00, 0x0D, 0x00, 0x00})))
        return std::string("TFMX7V");
    const int64_t base = b.u32(464) ? int64_t(b.u32(464)) : 2048;
    for (int i = 0; i <= 60; i += 2) {
        const int64_t steps_end = base + 16 * int64_t(b.word(320 + i));
        if (b.word(320 + i) == 0 || steps_end >= b.size())
            continue;
        for (int64_t t = base + 16 * int64_t(b.word(256 + i)); t < steps_end && t + 6 < b.size(); t += 2)
            if (b.word(t) == 0xEFFE && b.u32(t + 2) == 0x0003FF00 && b.byte(t + 6) == 0)
                return std::string("TFMX7V");
    }
    return std::nullopt;
}

// An executable of hunks that carries its own player: "CUST" when its
// DeliTracker tag list holds the custom-player tag; no name otherwise.
std::string analyse_custom(const Bytes& b)
{
    const int64_t s = (int64_t(b.byte(11)) + 7) * 4;
    if (!(s < b.size() - 66))
        return "";
    for (int64_t at = s; at < s + 64; at++) {
        if (!b.text(at, "DELI"))
            continue;
        const int64_t t = s + b.word(at + 10);
        if (!(t < b.size() - 51))
            return "";
        for (int64_t tag = t; tag <= t + 44; tag += 4)
            if (b.bytes(tag, {0x80, 0x00, 0x44, 0x55}))
                return "CUST";
        return "";
    }
    return "";
}

}  // namespace

int64_t modlentest(const uint8_t* buf, size_t bufsize, size_t header)
{
    return modlentest_of(Bytes(buf, bufsize), header);
}

void modparsing(const uint8_t* buf, size_t bufsize, size_t header, int patterns, EffectCensus* census)
{
    take_census(Bytes(buf, bufsize), int64_t(header), patterns, census);
}

// The tests in their fixed order; the first that decides ends the detection.
// A test that "stops" returns the name standing so far.
std::string uade_filemagic(const uint8_t* buf, size_t bufsize, int64_t realfilesize)
{
    const Bytes b(buf, std::min(bufsize, kMagicBytes));
    const int64_t size = b.size();
    std::string name;

    if (size >= 44 && b.text(0, "RIFF") && b.text(8, "WAVEfmt ") && b.text(36, "data"))
        return "reject";
    if (size >= 1084) {
        if (b.text(1080, "M&K!"))
            return "MOD_NTKAMP";
        if (b.text(1080, "M!K!"))
            return "MOD";
        if (b.text(1080, "N.T."))
            return "MOD_NTK2";
        if (b.text(1080, "FLT4") || b.text(1080, "FLT8") || b.text(1080, "EXO4") || b.text(1080, "EXO8")) {
            bool silent_volume = false;
            for (int k = 0; k < 30; k++) {
                const SampleHeader h = sample_header(b, k);
                silent_volume |= h.length == 0 && h.volume != 0;
            }
            const bool four = b.byte(1083) == '4';
            if (silent_volume)
                return four ? "MOD_ADSC4" : "MOD_ADSC8";
            return four ? "MOD_FLT4" : "MOD_FLT8";
        }
    }
    const int64_t expected = modlentest_of(b, 1084);
    if (expected != -1 && expected <= realfilesize && size >= 1084 &&
        (b.text(1080, "M.K.") || b.text(1080, ".M.K")))
        if (std::optional<std::string> mod = analyse_31(b))
            return *mod;

    const unsigned t0 = b.byte(1080), t1 = b.byte(1081);
    if ((t0 >= '1' && t0 <= '3' && std::isdigit(int(t1)) && b.text(1082, "CH")) ||
        (t0 >= '2' && t0 <= '8' && b.text(1081, "CHN")) || b.text(1080, "TDZ") || b.text(1080, "OCTA") ||
        b.text(1080, "CD81"))
        return "MOD_PC";
    if (b.text(44, "SCRM"))
        return "S3M";
    if (b.byte(0) == 0x60 &&
        ((b.byte(2) == 0x60 && (b.word(4) == 0x48E7 || b.word(4) == 0x41FA)) ||
         (b.byte(1) == 0 && b.word(4) == 0x6000 &&
          (b.word(8) == 0x48E7 || (b.word(8) == 0x6000 && b.word(12) == 0x6000 && b.word(16) == 0x48E7)))))
        return "SOG";
    if (b.text(840, ".ZADS89."))
        return "MKII";
    if (b.word(0) == 0x2B7C && b.word(8) == 0x2B7C && b.word(16) == 0x2B7C && b.word(24) == 0x2B7C &&
        b.u32(32) == 0x303C00FF && b.u32(36) == 0x32004EB9 && b.word(44) == 0x4E75)
        return "JPO";
    if (b.bytes(0, {0x08, 0xF9, 0x00, 0x01, 0x00, 0xBB, 0x41, 0xFA}) &&
        (b.word(604) == 0x4E75 || b.word(604) == 0x4EF9))
        return "SID1";
    if (b.word(0) == 0x41FA && b.word(4) == 0xD1E8 &&
        (b.word(560) == 0x4E75 || b.word(560) == 0x4EF9 || b.word(668) == 0x4E75 || b.word(668) == 0x4EF9))
        return "SID1";
    const bool jumps = b.word(0) == 0x4EFA && b.word(4) == 0x4EFA && b.word(8) == 0x4EFA;
    if (jumps && b.byte(2) == 0x00 && b.byte(6) == 0x06 && b.byte(10) == 0x07) {
        if (b.byte(3) == 0x2A && b.byte(7) == 0xFC && b.byte(11) == 0x7C)
            return "SA_old";
        if (b.byte(3) == 0x1A && b.byte(7) == 0xC6 && b.byte(11) == 0x3A)
            return "SA";
        return name;
    }
    if (jumps && b.word(12) == 0x4EFA) {
        for (int64_t k = 16; k <= 254; k += 2)
            if (b.word(k) == 0x4E75 && b.word(k + 2) == 0x47FA && b.word(k + 12) == 0x4E75)
                return "FRED";
        return name;
    }
    if (b.word(0) == 0x6000 && b.word(4) == 0x6000 && b.word(8) == 0x6000 && b.word(12) == 0x48E7)
        return "MA";
    if (b.u32(0) == 0x00000028 && b.byte(7) >= 52 && b.byte(7) <= 100 && b.byte(32) == '!' &&
        (b.byte(33) == 'T' || b.byte(33) == 'D') && b.word(34) == 0xFFFF)
        return "SA-P";
    if (jumps) {
        const int64_t o = b.word(2);
        if (o < size - 9 && b.bytes(o + 2, {0x4B, 0xFA}) && b.bytes(o + 6, {0x08, 0xAD, 0x00, 0x00}))
            return "MON";
        return name;
    }
    if (b.bytes(0, {0x02, 0x39, 0x00, 0x01}) && b.bytes(8, {0x66, 0x02, 0x4E, 0x75, 0x78, 0x00, 0x18, 0x39}))
        return "MON_old";
    if (b.bytes(0, {0x48, 0xE7, 0xF1, 0xFE, 0x61, 0x00})) {
        const int64_t o = b.word(6);
        if (o < size - 17)
            for (int64_t at = o + 6; at <= o + 14; at += 2)
                if (b.word(at) == 0x47FA)
                    return "DW";
        return name;
    }
    if (b.bytes(0, {0x13, 0xFC, 0x00, 0x40}) && b.bytes(8, {0x4E, 0x71, 0x04, 0x39, 0x00, 0x01}) &&
        b.bytes(18, {0x66, 0xF4, 0x4E, 0x75, 0x48, 0xE7, 0xFF, 0xFE}))
        return "EX";
    if (b.text(58, "SIDMON II"))
        return "SID2";
    if (b.text(62, "ACTIONAM"))
        return "AST";
    if (b.text(26, "V.2"))
        return "BP";
    if (b.text(26, "V.3"))
        return "BP3";
    if (b.text(60, "SONG"))
        return "SFX13";
    if (b.text(124, "SO31"))
        return "SFX20";
    if (b.text(26, "EXIT"))
        return "AAM";
    if (b.text(8, "EMODEMIC"))
        return "EMOD";
    if (std::optional<std::string> tagged = chk_id_offset(b, kTagsAt36, 36))
        return *tagged;
    if (b.text(0, "MMD")) {
        const unsigned kind = b.byte(3);
        if (kind >= '0' && kind <= '2') {
            // An offset taken from the file: outside the bytes read it reads 0, so "MED".
            return b.byte(int64_t(b.u32(8)) + 767) & 0x40 ? "OCTAMED" : "MED";
        }
        if (kind != 'C')
            return "MMD3";
    }
    // Jochen Hippel's songs, packed and plain (Hülsbeck's "TFMX-SONG" has no NUL).
    if (b.text(0, "COSO") && b.text(32, "TFMX"))
        return "HIPC";
    if (b.text0(0, "TFMX"))
        return "HIP";
    if (size > 520) {
        if (b.text(0, "TFHD")) {
            switch (b.byte(8)) {
            case 1: return "TFHD1.5";
            case 2: return "TFHDPro";
            case 3: return "TFHD7V";
            default: break;
            }
        }
        if (std::optional<std::string> tfmx = analyse_tfmx(b, &name))
            return *tfmx;
    }
    if (b.text(0, "THX"))
        return b.byte(3) <= 1 ? "AHX" : name;
    if (b.text(1, "MUGICIAN"))
        return b.byte(9) == '2' ? "MUG2" : "MUG";
    if (b.text0(0, "LME"))
        return "LME";
    if (b.text0(0, "PSA"))
        return "PSA";
    if (b.text(0, "Synth") && (b.byte(5) == '2' || b.byte(5) == '3') && b.byte(6) == '.' && b.byte(8) == 0)
        return "SYN";
    if (b.text(3014, ".FNL"))
        return "DM2";
    if (b.text(0, "RJP"))
        return b.text(4, "SMOD") ? "RJP" : "";
    if (b.text(0, "FORM"))
        return b.text(8, "SMUS") ? "SMUS" : name;
    const int64_t x = int64_t(b.word(2)) + b.word(6) + b.word(10) + b.word(14) + 16;
    if (x % 2 == 0 && x + 2 < size) {
        const int64_t y = x + b.word(x);
        if (y % 2 == 0 && y + 8 < size && b.u32(y + 4) == 0x005800B0)
            return "TRONIC";
    }
    if (std::optional<std::string> tagged = chk_id_offset(b, kTagsAt0, 0))
        return *tagged;
    if (b.text(1080, "PWR."))
        return "PPK";
    if (b.text(256, "SKYT"))
        return "SKT";
    if (b.text(1464, "IT10") || b.text0(1464, "MTN"))
        return "ICE";
    if (b.text(952, "KRIS"))
        return "KRIS";
    if (b.text(0, "XPKF") && int64_t(b.u32(4)) + 8 == realfilesize && b.text(8, "SQSH"))
        return "packed";
    if (std::optional<std::string> mod15 = analyse_15(b, realfilesize))
        return *mod15;
    if (b.u32(0) == 0x000003F3) {
        const std::string custom = analyse_custom(b);
        return custom.empty() ? name : custom;
    }
    if (b.byte(12) == 0) {
        const int64_t o = (int64_t(b.byte(13)) + 1) * 14;
        if (o < size - 91 && b.text(o + 80, "patt") && b.byte(o + 87) == ' ' && b.text(o + 88, "patt"))
            return "PUMA";
    }
    return name;
}

}  // namespace uadeplugin
