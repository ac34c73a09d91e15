#include "plugins/timidityplugin/timidity.h"

#include <wildmidi_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/timidityplugin/smf_meta.h"
#include "plugins/timidityplugin/timidity_config.h"

struct MidIStream {
    std::vector<uint8_t> bytes;
};

struct MidSong {
    std::vector<uint8_t> bytes;  // WildMidi parses them; kept while the song lives
    midi* handle = nullptr;
    int rate = 0;
    SmfMeta meta;
    bool past_end = false;  // sought to or beyond the end
};

namespace {

// Names WildMidi asks our file callback for: the configuration we generate,
// and every resolved patch by its number (so that a path holding blanks, or
// one without ".pat", which WildMidi would append, still loads).
constexpr char kGeneratedConfig[] = "/velmora-timidity/timidity.cfg";
constexpr char kPatchPrefix[] = "/velmora-timidity/patch";
constexpr char kPatchSuffix[] = ".pat";
// WildMidi's master volume for libTiMidity's default amplification of 70 %.
constexpr int kDefaultAmplification = 70;
constexpr int kWildMidiDefaultVolume = 100;
constexpr int kWildMidiMaxVolume = 127;
constexpr int kBytesPerFrame = 4;  // stereo, 16 bits
constexpr uint8_t kMetaSequencerSpecific = 0x7F;

MidConfigTables tables;
bool wildmidi_ready = false;
std::string generated_config;
std::vector<std::string> patch_files;

bool read_whole_file(const std::string& path, std::vector<uint8_t>* bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes->clear();
    uint8_t block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof(block), file)) > 0)
        bytes->insert(bytes->end(), block, block + got);
    const bool ok = !ferror(file);
    fclose(file);
    return ok;
}

// The path under which name opens (see open_file); empty when none does.
std::string find_file(const std::string& name)
{
    std::vector<std::string> candidates{name};
    if (name.empty() || name[0] != '/')
        for (const std::string& directory : tables.pathlist)
            candidates.push_back(directory + "/" + name);
    for (const std::string& candidate : candidates)
        if (FILE* file = fopen(candidate.c_str(), "rb")) {
            fclose(file);
            return candidate;
        }
    return {};
}

// libTiMidity tries the patch name as written, then with ".pat" appended.
std::string find_patch(const std::string& name)
{
    if (name.empty())
        return {};
    std::string path = find_file(name);
    return path.empty() ? find_file(name + kPatchSuffix) : path;
}

// " <name> <options>" for the tone's patch; empty when its file is missing.
std::string patch_reference(const MidToneBankElement& tone)
{
    const std::string path = find_patch(tone.name);
    if (path.empty())
        return {};
    std::string text = std::string(" ") + kPatchPrefix + std::to_string(patch_files.size()) +
                       kPatchSuffix;
    patch_files.push_back(path);
    if (tone.amp >= 0)
        text += " amp=" + std::to_string(tone.amp);
    if (tone.note >= 0)
        text += " note=" + std::to_string(tone.note);
    if (tone.strip_loop == 0)
        text += " keep=loop";
    if (tone.strip_envelope == 0)
        text += " keep=env";
    return text;
}

// WildMidi's configuration for our tables. Programs of tone bank 0 without
// a patch play the default instrument, as libTiMidity plays them.
std::string build_config()
{
    patch_files.clear();
    const std::string default_patch = patch_reference(mid_patch(tables.default_instrument));
    std::string text;
    for (int drums = 0; drums < 2; ++drums)
        for (int number = 0; number < kMidBanks; ++number) {
            const MidToneBank* bank = (drums ? tables.drumset : tables.tonebank)[number].get();
            const bool fill_defaults = !drums && number == 0 && !default_patch.empty();
            if (!bank && !fill_defaults)
                continue;
            text += (drums ? "drumset " : "bank ") + std::to_string(number) + "\n";
            for (int program = 0; program < kMidPrograms; ++program) {
                std::string patch = bank ? patch_reference(bank->tone[program]) : "";
                if (patch.empty() && fill_defaults)
                    patch = default_patch;
                if (!patch.empty())
                    text += std::to_string(program) + patch + "\n";
            }
        }
    return text;
}

void* allocate_file(const char* name, uint32_t* size)
{
    std::vector<uint8_t> bytes;
    const size_t prefix = strlen(kPatchPrefix);
    if (strcmp(name, kGeneratedConfig) == 0) {
        bytes.assign(generated_config.begin(), generated_config.end());
    } else if (strncmp(name, kPatchPrefix, prefix) == 0) {
        const unsigned long index = strtoul(name + prefix, nullptr, 10);
        if (index >= patch_files.size() || !read_whole_file(patch_files[index], &bytes))
            return nullptr;
    } else if (!read_whole_file(name, &bytes)) {
        return nullptr;
    }
    if (bytes.size() >= UINT32_MAX)
        return nullptr;
    // WildMidi wants one byte more than the file, zeroed.
    char* buffer = static_cast<char*>(calloc(bytes.size() + 1, 1));
    if (!buffer)
        return nullptr;
    std::copy(bytes.begin(), bytes.end(), buffer);
    *size = static_cast<uint32_t>(bytes.size());
    return buffer;
}

void free_file(void* buffer)
{
    free(buffer);
}

bool start_wildmidi(int rate)
{
    if (wildmidi_ready)
        return true;
    if (rate <= 0 || rate > UINT16_MAX)
        return false;
    generated_config = build_config();
    _WM_VIO callbacks{allocate_file, free_file};
    wildmidi_ready = WildMidi_InitVIO(&callbacks, kGeneratedConfig, uint16_t(rate), 0) == 0;
    return wildmidi_ready;
}

uint32_t samples_to_ms(uint64_t samples, int rate)
{
    return uint32_t(samples * 1000 / uint64_t(rate));
}

}  // namespace

MidToneBankElement mid_patch(const std::string& name)
{
    MidToneBankElement tone;
    tone.name = name;
    tone.note = tone.amp = tone.pan = -1;
    tone.strip_loop = tone.strip_envelope = tone.strip_tail = -1;
    return tone;
}

MidConfigTables& mid_config_tables()
{
    return tables;
}

void add_to_pathlist(const char* dir)
{
    tables.pathlist.insert(tables.pathlist.begin(), dir);
}

FILE* open_file(const char* name)
{
    const std::string path = find_file(name);
    return path.empty() ? nullptr : fopen(path.c_str(), "rb");
}

int mid_init(const char* config_file)
{
    return read_config_file(config_file);
}

void mid_exit()
{
    if (wildmidi_ready)
        WildMidi_Shutdown();
    wildmidi_ready = false;
    tables = MidConfigTables{};
    generated_config.clear();
    patch_files.clear();
}

MidIStream* mid_istream_open_file(const char* file)
{
    auto stream = std::make_unique<MidIStream>();
    return read_whole_file(file, &stream->bytes) ? stream.release() : nullptr;
}

void mid_istream_close(MidIStream* stream)
{
    delete stream;
}

MidSong* mid_song_load(MidIStream* stream, const MidSongOptions* options)
{
    if (!stream || !options || options->format != MID_AUDIO_S16LSB || options->channels != 2)
        return nullptr;
    const std::vector<uint8_t>& bytes = stream->bytes;
    if (smf_header_offset(bytes.data(), bytes.size()) < 0 || bytes.size() >= UINT32_MAX)
        return nullptr;
    if (!start_wildmidi(options->rate))
        return nullptr;
    auto song = std::make_unique<MidSong>();
    song->bytes = bytes;
    song->rate = options->rate;
    song->meta = scan_smf_meta(song->bytes.data(), song->bytes.size());
    // WildMidi 0.4 never frees the copyright text it keeps; we have ours, so
    // it gets those events as sequencer-specific ones, which it skips.
    for (size_t type : song->meta.copyright_types)
        song->bytes[type] = kMetaSequencerSpecific;
    song->handle = WildMidi_OpenBuffer(song->bytes.data(), uint32_t(song->bytes.size()));
    if (!song->handle)
        return nullptr;
    return song.release();
}

void mid_song_free(MidSong* song)
{
    if (song && song->handle)
        WildMidi_Close(song->handle);
    delete song;
}

void mid_song_set_volume(MidSong*, int volume)
{
    const int scaled = volume * kWildMidiDefaultVolume / kDefaultAmplification;
    WildMidi_MasterVolume(uint8_t(std::clamp(scaled, 0, kWildMidiMaxVolume)));
}

void mid_song_start(MidSong* song)
{
    mid_song_seek(song, 0);
}

const char* mid_song_get_meta(MidSong* song, MidSongMetaId what)
{
    const std::optional<std::string>& text =
        what == MID_SONG_TEXT ? song->meta.text : song->meta.copyright;
    return text ? text->c_str() : nullptr;
}

uint32_t mid_song_get_total_time(MidSong* song)
{
    const _WM_Info* info = WildMidi_GetInfo(song->handle);
    return info ? samples_to_ms(info->approx_total_samples, song->rate) : 0;
}

uint32_t mid_song_get_time(MidSong* song)
{
    const _WM_Info* info = WildMidi_GetInfo(song->handle);
    if (!info)
        return 0;
    return samples_to_ms(song->past_end ? info->approx_total_samples : info->current_sample,
                         song->rate);
}

void mid_song_seek(MidSong* song, uint32_t ms)
{
    const _WM_Info* info = WildMidi_GetInfo(song->handle);
    unsigned long sample = static_cast<unsigned long>(uint64_t(ms) * uint64_t(song->rate) / 1000);
    // WildMidi leaves the position alone when asked for the end or beyond.
    song->past_end = !info || sample >= info->approx_total_samples;
    if (song->past_end)
        return;
    if (sample > 0) {
        WildMidi_FastSeek(song->handle, &sample);
        return;
    }
    // A seek drops the notes that begin where it lands, so the start is
    // reached by opening the song again.
    WildMidi_Close(song->handle);
    song->handle = WildMidi_OpenBuffer(song->bytes.data(), uint32_t(song->bytes.size()));
    song->past_end = !song->handle;
}

size_t mid_song_read_wave(MidSong* song, void* buffer, size_t bytes)
{
    if (song->past_end)
        return 0;
    bytes = std::min<size_t>(bytes, UINT32_MAX) / kBytesPerFrame * kBytesPerFrame;
    const int got = WildMidi_GetOutput(song->handle, static_cast<int8_t*>(buffer), uint32_t(bytes));
    return got > 0 ? size_t(got) : 0;
}
