#include "states/browser_state.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <vector>

#include "app/archive_members.h"
#include "app/key_action.h"
#include "app/player_app.h"
#include "lists/file_list.h"
#include "lists/m3u_play_list.h"
#include "lists/play_list.h"
#include "lists/zip_file_list.h"
#include "player/list_filter.h"
#include "player/music_player.h"
#include "player/plugin_helpers.h"
#include "states/list_view.h"
#include "ui/list_pane.h"

BrowserState browser_state;

namespace {

constexpr int kLengthStepMs = 5000;

// The size of the plain file at path, or -1 when it does not open.
int64_t file_size(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return -1;
    int64_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        size = ftello(file);
    fclose(file);
    return size;
}

void append_rows(const std::vector<FileEntry>& rows)
{
    for (const FileEntry& row : rows)
        the_app->playlist->Add(row.name, row.size, row.path, row.archive_index, row.length,
                               row.subtune);
}

} // namespace

// The getters read row i while the setters are given no row; the callers here pass the list's
// cursor as i.
bool edit_row(IFileList* list, int i, int action)
{
    switch (action) {
    case kLengthUp: {
        const int length = list->GetLength(i);
        // No length (-1) and 0 both start at 5000. Capping before the addition keeps the sum
        // within INT_MAX; 7000 becomes 12000.
        list->SetLength(length < 1 ? kLengthStepMs
                                   : std::min(length, INT_MAX - kLengthStepMs) + kLengthStepMs);
        return true;
    }
    case kLengthDown: {
        // The division drops the part below a whole step: 12000 gives 2 steps and becomes 5000,
        // while 9999 gives 1 and becomes -1, no length.
        const int steps = list->GetLength(i) / kLengthStepMs;
        list->SetLength(steps < 2 ? -1 : steps * kLengthStepMs - kLengthStepMs);
        return true;
    }
    case kIncSubtune:
        list->SetSubtune(std::min(list->GetSubtune(i), INT_MAX - 1) + 1);
        return true;
    case kDecSubtune:
        if (list->GetSubtune(i) >= 0)
            list->SetSubtune(list->GetSubtune(i) - 1);
        return true;
    default:
        return false;
    }
}

// Defined here, where ZipFileList is a complete type, because the unique_ptr member has to delete
// one and the header merely declares the class.
BrowserState::BrowserState() = default;
BrowserState::~BrowserState() = default;

IFileList* BrowserState::shown_list() const
{
    if (zip_list_)
        return zip_list_.get();
    return the_app->file_list;
}

void BrowserState::Show(IFileList* list)
{
    show_list(list);
    set_title(browser_title_.c_str());
}

void BrowserState::Enter()
{
    show_list(shown_list());
    ListPane* pane = the_app->list_pane;
    pane->SetTitle(browser_title_.c_str(), the_app->settings.colors[kBTitleCol0],
                   the_app->settings.colors[kBTitleCol1]);
}

void BrowserState::UpdateTitle()
{
    std::string text = the_app->file_list->GetDirectory();
    if (zip_list_ && zip_list_->GetDirectory()) {
        FileList* folder = the_app->file_list;
        text += "/";
        text += folder->GetName(folder->cursor);
        text += "/";
        text += zip_list_->GetDirectory();
    }
    if (text.size() <= kTitleMax)
        browser_title_ = text;
    else
        browser_title_ = "..." + text.substr(text.size() - (kTitleMax - 3));
}

int BrowserState::HandleKey(int action)
{
    IFileList* list = shown_list();
    const int i = list->cursor;
    ListPane* pane = the_app->list_pane;
    switch (action) {
    case kUp:
    case kDown:
    case kPageUp:
    case kPageDown:
        pane->MoveCursor(action);
        break;
    case kEnter:
        if (has_row(list, i))
            EnterRow(list, i);
        break;
    case kBack:
        Back(list);
        break;
    case kPlaylistAdd:
        if (has_row(list, i))
            AddRow(list, i);
        break;
    case kLengthUp:
    case kLengthDown:
    case kIncSubtune:
    case kDecSubtune:
        EditRow(list, i, action);
        break;
    default:
        break;
    }
    return 1;
}

void BrowserState::EditRow(IFileList* list, int i, int action)
{
    if (!has_row(list, i) || is_playlist(list->GetName(i)) || is_archive(list->GetName(i)))
        return;
    edit_row(list, i, action);
    the_app->list_pane->MoveCursor(kCursorTo, i);
}

void BrowserState::EnterRow(IFileList* list, int i)
{
    ListPane* pane = the_app->list_pane;
    const std::string name = list->GetName(i);
    if (list->GetSize(i) == -1) {
        list->Enter(i);
        UpdateTitle();
        Show(list);
        list->first_row = 0;
        list->cursor = 0;
        pane->MoveCursor(0);
    } else if (is_archive(name.c_str())) {
        auto archive = std::make_unique<ZipFileList>(list->GetPath(i), zip_filter, the_app->player);
        if (!archive->IsOpen())
            return; // the archive cannot be read: stay in the folder
        saved_list_ = the_app->file_list;
        saved_cursor_ = i;
        zip_list_ = std::move(archive);
        UpdateTitle();
        Show(zip_list_.get());
    } else if (is_playlist(name.c_str())) {
        ReplacePlayList(list->GetPath(i));
        pane->MoveCursor(kCursorDown);
    } else {
        the_app->PlaySong(list, i);
        pane->MoveCursor(kCursorDown);
    }
}

// The play list is replaced only by a file that gives entries: one that
// cannot be read (inside an archive, a damaged file) keeps the list.
void BrowserState::ReplacePlayList(const std::string& path)
{
    const std::vector<FileEntry> rows = ReadPlayList(path);
    if (rows.empty()) {
        fprintf(stderr, "BrowserState::HandleKey - No entries in %s, play list kept\n",
                path.c_str());
        return;
    }
    the_app->playlist->Clear();
    append_rows(rows);
}

void BrowserState::Back(IFileList* list)
{
    // Enter(-1) goes up and gives the row to select; a negative row with an archive open means
    // that the archive itself is to be left.
    int row = list->Enter(-1);
    if (row < 0 && zip_list_) {
        // This destroys the list that the parameter points to, so list is set to the saved folder
        // list at once.
        zip_list_.reset();
        list = saved_list_;
        row = saved_cursor_;
        saved_list_ = nullptr;
        saved_cursor_ = 0;
    }
    UpdateTitle();
    Show(list);
    list->cursor = row;
    the_app->list_pane->MoveCursor(0);
}

void BrowserState::AddRow(IFileList* list, int i)
{
    const std::string name = list->GetName(i);
    const std::string path = list->GetPath(i);
    if (the_app->player->CanHandle(name.c_str())) {
        the_app->playlist->Add(name, list->GetSize(i), path, list->GetArchiveIndex(i),
                               list->GetLength(i), list->GetSubtune(i));
    } else if (is_playlist(name.c_str())) {
        LoadPlayList(path);
    }
    the_app->list_pane->MoveCursor(kCursorDown);
}

std::vector<FileEntry> BrowserState::ReadPlayList(const std::string& path)
{
    M3uPlayList parsed(path);
    MusicPlayer* player = the_app->player;
    // Each archive the playlist names is read once for the load.
    std::map<std::string, std::vector<ArchiveMember>> archives;
    std::vector<FileEntry> rows;
    for (; parsed.GetCount() > 0; parsed.PopFront()) {
        const std::string& song = parsed.paths.front();
        const int index = parsed.archive_indices.front();
        int64_t size = -1;
        if (!is_archive(song.c_str())) {
            if (!player->CanHandle(song.c_str()) || (size = file_size(song)) < 0)
                continue;
        } else {
            auto found = archives.find(song);
            if (found == archives.end())
                found = archives.emplace(song, archive_members(song)).first;
            const std::vector<ArchiveMember>& members = found->second;
            if (index < 0 || index >= static_cast<int>(members.size()))
                continue;
            size = members[index].size;
            if (size == 0 || !player->CanHandle(members[index].name.c_str()))
                continue;
        }
        FileEntry row;
        row.name = parsed.titles.front();
        row.path = song;
        row.size = size;
        row.archive_index = index;
        row.length = parsed.lengths.front();
        row.subtune = parsed.subtunes.front();
        rows.push_back(std::move(row));
    }
    return rows;
}

void BrowserState::LoadPlayList(const std::string& path)
{
    append_rows(ReadPlayList(path));
}
