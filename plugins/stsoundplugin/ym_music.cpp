#include "plugins/stsoundplugin/ym_music.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugins/stsoundplugin/ym_file.h"
#include "plugins/stsoundplugin/ym_player.h"

namespace {

constexpr uint32_t kOutputRate = 44100;
// Larger files are no YM songs; the cap keeps a stray file from filling memory.
constexpr long kMaxFileSize = 64L << 20;

const char* format_name(ymfile::Format format)
{
    switch (format) {
    case ymfile::Format::Ym2: return "YM 2";
    case ymfile::Format::Ym3: return "YM 3";
    case ymfile::Format::Ym3b: return "YM 3b (loop)";
    case ymfile::Format::Ym4: return "YM 4";
    case ymfile::Format::Ym5: return "YM 5";
    case ymfile::Format::Ym6: return "YM 6";
    case ymfile::Format::Mix1: return "MIX1 (digi-mix)";
    case ymfile::Format::YmT1: return "YM-Tracker 1";
    case ymfile::Format::YmT2: return "YM-Tracker 2";
    }
    return "";
}

bool read_file(const char* path, std::vector<uint8_t>& bytes, std::string& error)
{
    struct Closer {
        void operator()(FILE* f) const { fclose(f); }
    };
    std::unique_ptr<FILE, Closer> file(fopen(path, "rb"));
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    if (fseek(file.get(), 0, SEEK_END) != 0) {
        error = "cannot read the file";
        return false;
    }
    long size = ftell(file.get());
    if (size < 0 || size > kMaxFileSize) {
        error = "file size out of range";
        return false;
    }
    rewind(file.get());
    bytes.resize(size_t(size));
    if (fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        error = "cannot read the file";
        return false;
    }
    return true;
}

}  // namespace

struct YMMUSIC {
    std::unique_ptr<ymfile::Player> player;
    bool playing = false;
    bool loop = false;
};

YMMUSIC* ymMusicCreate()
{
    return new YMMUSIC;
}

bool ymMusicLoad(YMMUSIC* music, const char* path)
{
    music->player.reset();
    music->playing = false;
    std::vector<uint8_t> bytes;
    std::string error;
    ymfile::Song song;
    if (!read_file(path, bytes, error) || !ymfile::parse(bytes.data(), bytes.size(), song, error)) {
        fprintf(stderr, "stsoundplugin:ymMusicLoad - %s: %s\n", error.c_str(), path);
        return false;
    }
    music->player = std::make_unique<ymfile::Player>(std::move(song), kOutputRate);
    music->player->set_loop(music->loop);
    return true;
}

void ymMusicGetInfo(YMMUSIC* music, ymMusicInfo_t* info)
{
    *info = ymMusicInfo_t{"", "", "", "", "", 0, 0};
    if (!music->player)
        return;
    const ymfile::Song& song = music->player->song();
    info->pSongName = song.name.c_str();
    info->pSongAuthor = song.author.c_str();
    info->pSongComment = song.comment.c_str();
    info->pSongType = format_name(song.format);
    info->pSongPlayer = song.is_digi() ? "8-bit sample player" : "YM2149 register player";
    info->musicTimeInMs = int32_t(music->player->length_ms());
    info->musicTimeInSec = info->musicTimeInMs / 1000;
}

void ymMusicSetLoopMode(YMMUSIC* music, int loop)
{
    music->loop = loop != 0;
    if (music->player)
        music->player->set_loop(music->loop);
}

void ymMusicStop(YMMUSIC* music)
{
    music->playing = false;
    if (music->player)
        music->player->restart();
}

void ymMusicPlay(YMMUSIC* music)
{
    music->playing = music->player != nullptr;
}

bool ymMusicCompute(YMMUSIC* music, int16_t* buffer, int count)
{
    if (count <= 0)
        return music->playing;
    if (!music->playing) {
        memset(buffer, 0, size_t(count) * sizeof(int16_t));
        return false;
    }
    return music->player->compute(buffer, count);
}

bool ymMusicIsSeekable(YMMUSIC* music)
{
    return music->player != nullptr;
}

void ymMusicSeek(YMMUSIC* music, uint32_t ms)
{
    if (music->player)
        music->player->seek(ms);
}

uint32_t ymMusicGetPos(YMMUSIC* music)
{
    return music->player ? music->player->position_ms() : 0;
}

void ymMusicDestroy(YMMUSIC* music)
{
    delete music;
}
