// The save state's list: the sub-directories and ".vpl" playlists of one
// directory, then the offers of a new playlist file ("NEW: playlist%d.vpl" and
// "NEW: <folder>.vpl").
#pragma once

#include <string>

#include "lists/file_list.h"

class SaveList : public IFileList {
  public:
    // With NULL nothing is listed; otherwise the directory is listed at once.
    SaveList(const char* directory, ListFilter filter, MusicPlayer* context);

    int GetLength(int i) const override;       // always -1
    int GetArchiveIndex(int i) const override; // always -1
    int GetSubtune(int i) const override;      // always -1
    void SetLength(int ms) override;           // does nothing
    void SetSubtune(int n) override;           // does nothing
    const char* GetDirectory() const override;
    // As FileList::Enter.
    int Enter(int i) override;

    void SetDirectory(const std::string& dir);
    void AddDirectory(const std::string& dir, bool recurse);
    // Lists directory again with the cursor on the last row (an offer).
    void Reload();

    std::string directory;
};
