#include "app/player_app.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "app/archive_members.h"
#include "app/key_action.h"
#include "archive/read_zip.h"
#include "lists/play_list.h"
#include "player/music_player.h"
#include "player/plugin_helpers.h"
#include "ui/draw.h"
#include "ui/equalizer.h"
#include "ui/led_control.h"
#include "ui/list_pane.h"
#include "ui/song_info_pane.h"

namespace {

constexpr int kScrollWidth = 16;
constexpr int kInfoRefreshes = 5;
constexpr int kUpdatePasses = 10;
constexpr int kBlendStep = 20;
constexpr int kLevelBlock = 64;

// Adds the magnitudes of a block's first and second values of each pair; of
// a fixed length, so that the compiler vectorises it.
void add_levels(const int16_t* values, int32_t& first_sum, int32_t& second_sum)
{
    int32_t first = 0, second = 0;
    for (int k = 0; k < kLevelBlock; k += 2) {
        first += std::abs(static_cast<int32_t>(values[k]));
        second += std::abs(static_cast<int32_t>(values[k + 1]));
    }
    first_sum += first;
    second_sum += second;
}

// The subtune shown: the larger of the engine's and the record's.
int shown_subtune(const SongStatus& status)
{
    return status.has_plugin ? std::max(status.subtune, status.plugin_subtune) : status.subtune;
}

// Writes the companion track list of member song_index (called song_name in
// the list) of the archive at path to its temporary file; returns that
// file's path, or "" when there is no companion or it cannot be written.
std::string extract_companion(const std::string& path, int song_index, const std::string& song_name)
{
    const std::vector<ArchiveMember> members = archive_members(path);
    const std::string song_member =
        song_index < static_cast<int>(members.size()) ? members[song_index].name : song_name;
    const std::string wanted = companion_member_name(song_member);
    const auto found = std::find_if(members.begin(), members.end(),
                                    [&](const ArchiveMember& m) { return m.name == wanted; });
    if (found == members.end())
        return "";
    std::vector<uint8_t> data;
    if (!read_zip_member(path.c_str(), static_cast<int>(found - members.begin()), &data))
        return "";
    const std::string temp = companion_temp_path(song_member);
    FILE* file = fopen(temp.c_str(), "wb");
    if (!file)
        return "";
    const bool written = fwrite(data.data(), 1, data.size(), file) == data.size();
    if (fclose(file) != 0 || !written) {
        remove(temp.c_str());
        return "";
    }
    return temp;
}

} // namespace

std::string companion_member_name(const std::string& member)
{
    // A dot before the last slash belongs to a directory name: a.b/Song becomes a.b/Song.m3u.
    const size_t dot = member.rfind('.');
    const size_t slash = member.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return member + ".m3u";
    return member.substr(0, dot + 1) + "m3u";
}

std::string companion_temp_path(const std::string& member)
{
    std::string base = get_basename(companion_member_name(member).c_str());
    // tolower is undefined for negative values, so bytes above 127 (UTF-8 names) need the unsigned
    // char cast.
    for (char& c : base)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return ".tmpsongs/tmp_" + base;
}

bool wants_companion(const char* name)
{
    return has_extension(name, ".kss") || has_extension(name, ".ay") || has_extension(name, ".hes");
}

bool PlayerApp::PlayArchiveMember(const std::string& name, const std::string& path,
                                  int archive_index, int length, int subtune)
{
    fprintf(stderr, "PlayerApp::PlaySong - Loading (zipped) %s (%d) tune %d\n", path.c_str(),
            archive_index, subtune);
    // The member is read as far as it really goes: the size the archive
    // states is not trusted.
    std::vector<uint8_t> data;
    if (!read_zip_member(path.c_str(), archive_index, &data) || data.empty())
        return false;
    std::string companion;
    if (wants_companion(name.c_str()))
        companion = extract_companion(path, archive_index, name);
    const bool ok = player->PlaySong(name.c_str(), data.data(), static_cast<int>(data.size()),
                                     length, subtune);
    if (!companion.empty())
        remove(companion.c_str());
    return ok;
}

bool PlayerApp::PlaySong(IFileList* list, int i)
{
    const std::string name = list->GetName(i);
    const std::string path = list->GetPath(i);
    const int length = list->GetLength(i);
    const int archive_index = list->GetArchiveIndex(i);
    const int subtune = list->GetSubtune(i);
    equalizer->Clear();

    bool ok;
    if (archive_index < 0) {
        fprintf(stderr, "PlayerApp::PlaySong - Loading %s\n", path.c_str());
        ok = player->PlaySong(path.c_str(), nullptr, -1, length, subtune);
    } else {
        ok = PlayArchiveMember(name, path, archive_index, length, subtune);
    }
    song_loaded = ok;
    if (ok) {
        ShowSubtune();
        UpdateInfo();
    } else {
        ReportFailedStart();
    }
    info_refresh_ = kInfoRefreshes;
    return ok;
}

void PlayerApp::ReportFailedStart()
{
    fprintf(stderr, "PlayerApp::PlaySong - Could not play file\n");
    ClearSubtune();
    info_pane->SetLabel("Error", 0);
    info_pane->SetValue("Unplayable file", 0);
    info_pane->SetLength(0);
    info_pane->SetCount(1);
}

void PlayerApp::ShowSubtune()
{
    const SongStatus status = player->Status();
    if (!status.has_plugin) {
        ClearSubtune();
        return;
    }
    led_pane->Set(kLedSubtunes, std::max(status.subtunes, 1));
    led_pane->Set(kLedSubtune, shown_subtune(status) + 1);
}

void PlayerApp::ClearSubtune()
{
    led_pane->Set(kLedSubtunes, -1);
    led_pane->Set(kLedSubtune, -1);
}

void PlayerApp::ShowSongEnded()
{
    song_loaded = false;
    ClearSubtune();
    info_count_shown_ = 0;
    info_pane->SetCount(0);
    info_pane->SetLength(-1);
    SetMeters(0, 0);
    equalizer->Clear();
}

void PlayerApp::SetMeters(int left, int right)
{
    led_pane->Set(kLedLeftLevel, left);
    led_pane->Set(kLedRightLevel, right);
}

void PlayerApp::UpdateInfo()
{
    if (info_refresh_ > 0) {
        --info_refresh_;
        // Each refresh copies the texts and returns every offset to 0, so scrolling begins only
        // once info_refresh_ has run out.
        const SongStatus status = player->Status();
        // The info arrays have kInfoSlots entries; a larger count would index past them.
        info_count_shown_ = status.has_plugin ? std::clamp(status.info_count, 0, kInfoSlots) : 0;
        for (int i = 0; i < info_count_shown_; ++i) {
            info_values_shown_[i] = status.info_values[i];
            info_pane->SetLabel(status.info_keys[i].c_str(), i);
            info_lengths_[i] = static_cast<int>(info_values_shown_[i].size());
            info_offsets_[i] = 0;
        }
        info_pane->SetCount(info_count_shown_);
        info_pane->SetLength(status.has_plugin ? status.length / 1000 : -1);
    } else {
        for (int i = 0; i < info_count_shown_; ++i) {
            // A long value moves one character per call and starts over after its last 16
            // characters have been shown: a length of 20 gives offsets 0, 1, 2, 3, 4, then 0
            // again.
            if (info_lengths_[i] <= kScrollWidth ||
                info_offsets_[i] + kScrollWidth >= info_lengths_[i])
                info_offsets_[i] = 0;
            else
                ++info_offsets_[i];
        }
    }
    for (int i = 0; i < info_count_shown_; ++i)
        info_pane->SetValue(info_values_shown_[i].c_str() + info_offsets_[i], i);
}

void PlayerApp::Update()
{
    if (player->playing) {
        if (update_counter_ == 0) {
            update_counter_ = kUpdatePasses;
            ShowSubtune();
            UpdateInfo();
        } else {
            --update_counter_;
        }
    }
    if (!player->playing && song_loaded)
        ShowSongEnded();
    if (!player->playing && playlist->GetCount() > 0) {
        playlist->Next(repeat);
        if (playlist->GetCurrent() != -1)
            PlaySong(playlist, playlist->GetCurrent());
    }
}

void PlayerApp::Draw()
{
    if (pause_blink_ != 0) {
        if ((pause_blink_ - 1) % 15 == 0)
            led_pane->Set(kLedPlaying, (pause_blink_ - 1) % 30);
        ++pause_blink_;
    }
    if (song_loaded != (loaded_shown_ != 0)) {
        loaded_shown_ = song_loaded;
        led_pane->Set(kLedPlaying, loaded_shown_);
    }
    const SongStatus status = player->Status();
    const int per_second = status.frequency * status.channels;
    const int seconds = status.has_plugin && per_second > 0 ? status.position / per_second : 0;
    if (seconds != seconds_shown_) {
        seconds_shown_ = seconds;
        led_pane->Set(kLedTime, seconds);
    }
    begin_screen_updates();
    list_pane->Redraw();
    info_pane->Redraw();
    led_pane->Redraw();
    if (!player->fast_clock) {
        equalizer->Redraw();
        UpdateMeters();
    }
    end_screen_updates();
}

void PlayerApp::UpdateMeters()
{
    const int n =
        player->PeekSamples(reinterpret_cast<uint8_t*>(peek_samples_), sizeof peek_samples_) / 2;
    if (n <= 0) {
        SetMeters(0, 0);
        return;
    }
    // Whole chunks: whole blocks. At most 2048 values a side fit 32-bit sums.
    int32_t first_sum = 0, second_sum = 0;
    for (int k = 0; k + kLevelBlock <= n; k += kLevelBlock)
        add_levels(peek_samples_ + k, first_sum, second_sum);
    const int32_t d = n * 256;
    SetMeters(first_sum / d, second_sum / d);
    const int m = std::min(n / 4, static_cast<int>(sizeof mono_samples_ / sizeof mono_samples_[0]));
    for (int k = 0; k < m; ++k)
        mono_samples_[k] =
            static_cast<int16_t>((peek_samples_[2 * k] + peek_samples_[2 * k + 1]) / 2);
    // The spectrum takes whole blocks of 1024 values.
    if (m == 1024)
        equalizer->Feed(mono_samples_, m);
}

void PlayerApp::HandleKey(int action)
{
    switch (action) {
    case kVolumeUp:
    case kVolumeDown:
        player->SetVolume(player->volume + (action == kVolumeUp ? 1 : -1));
        led_pane->Set(kLedVolume, player->volume / 5);
        break;
    case kRepeat:
        repeat = !repeat;
        led_pane->Set(kLedRepeat, repeat);
        break;
    case kShuffle:
        shuffle = !shuffle;
        led_pane->Set(kLedShuffle, shuffle);
        playlist->shuffle = shuffle;
        playlist->Shuffle();
        break;
    case kFastForward:
    case kRewind: {
        const int t = shown_subtune(player->Status());
        player->SetTune(action == kFastForward ? t + 1 : t - 1);
        led_pane->Set(kLedSubtune, shown_subtune(player->Status()) + 1);
        info_refresh_ = kInfoRefreshes;
        UpdateInfo();
        break;
    }
    case kPause:
        player->paused = !player->paused;
        pause_blink_ = player->paused ? 1 : 0;
        // The blink may have left the icon off.
        if (!player->paused)
            led_pane->Set(kLedPlaying, song_loaded);
        break;
    case kNext:
    case kPrev:
        if (playlist->GetCount() > 0) {
            if (action == kNext)
                playlist->Next(true);
            else
                playlist->Prev(true);
            if (playlist->GetCurrent() != -1)
                PlaySong(playlist, playlist->GetCurrent());
        }
        break;
    case kScreenshot:
        the_screen.SaveScreenshot("screenshot.bmp");
        break;
    case kBlendUp:
        player->SetBlend(player->blend + kBlendStep);
        break;
    case kBlendDown:
        player->SetBlend(player->blend - kBlendStep);
        break;
    case kToggleBlend:
        player->SetBlend(player->blend == 0 ? MusicPlayer::kMaxBlend : 0);
        break;
    default:
        break;
    }
}
