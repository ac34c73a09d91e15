// The file browser: folders, archives shown as folders, playlists and songs.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lists/file_list.h"
#include "states/state.h"

class ZipFileList;

class BrowserState : public IState {
  public:
    BrowserState();
    ~BrowserState() override;

    void Enter() override;
    int HandleKey(int action) override;

    // The title: the folder, and inside an archive the archive's name and
    // the directory in it; the last 32 characters after "..." when longer
    // than 35.
    void UpdateTitle();
    // Appends the playable, existing entries of the playlist file at path to
    // the play list; archive members are looked up by their number.
    void LoadPlayList(const std::string& path);
    // The rows LoadPlayList would add, in order.
    std::vector<FileEntry> ReadPlayList(const std::string& path);

    // The list the browser shows: the open archive, else the folder.
    IFileList* shown_list() const;
    const std::string& title() const { return browser_title_; }

    static constexpr size_t kTitleMax = 35;

  private:
    void Show(IFileList* list);
    void EnterRow(IFileList* list, int i);
    void ReplacePlayList(const std::string& path);
    void Back(IFileList* list);
    void AddRow(IFileList* list, int i);
    void EditRow(IFileList* list, int i, int action);

    FileList* saved_list_ = nullptr;
    int saved_cursor_ = 0;
    std::unique_ptr<ZipFileList> zip_list_;
    std::string browser_title_;
};

extern BrowserState browser_state;

// Length and subtune edits shared by the browser and the play list:
// LENGTHUP adds 5 s (from none to 5 s), LENGTHDOWN takes 5 s off whole steps
// of 5 s (below 10 s: none), INC_SUBTUNE and DEC_SUBTUNE step the subtune
// between -1 (none) and up. True when action is one of the four.
bool edit_row(IFileList* list, int i, int action);
