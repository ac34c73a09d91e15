// The rows every list pane shows, the interface of every list, and FileList:
// the contents of one file-system directory, as the browser shows it.
//
// All lists live on the main thread; the audio thread never touches them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/list_filter.h"

// One row of a list.
struct FileEntry {
    std::string name;  // text shown in the list
    std::string path;  // the file (an archive member: the archive); "" for a folder in an archive
    int64_t size = -1; // bytes; -1 for a directory
    int length = -1;   // milliseconds; -1 (or 0) when none is known
    int archive_index = -1; // member number inside the archive at path; -1 for a plain file
    int subtune = -1;       // subtune to start, 0-based; -1 when none is chosen
};

// A list of rows with a cursor. The list pane reads and writes cursor and
// first_row directly. Row arguments outside 0 .. GetCount () - 1 are harmless:
// getters answer "" (texts), 0 (size) or -1 (the other numbers), setters do
// nothing.
class IFileList {
  public:
    virtual ~IFileList() = default;

    virtual int GetCount() const;
    // Texts belong to the list and stay valid until its rows change.
    virtual const char* GetName(int i) const;
    virtual const char* GetPath(int i) const;
    virtual int64_t GetSize(int i) const;
    virtual int GetLength(int i) const;
    virtual int GetArchiveIndex(int i) const;
    virtual int GetSubtune(int i) const;
    // Set the field of the row under the cursor (nothing without one).
    virtual void SetLength(int ms);
    virtual void SetSubtune(int n);
    // Replaces the filter used by later listings.
    virtual void SetFilter(ListFilter filter, MusicPlayer* context);
    // Where the list is, for the browser's title; NULL when it has no place.
    virtual const char* GetDirectory() const = 0;
    // i >= 0 opens row i, i = -1 goes up one level; returns the row the cursor
    // should take (-1 from the top of an archive: leave it).
    virtual int Enter(int i) = 0;
    // Row i is drawn in the flagged colour (the playing entry).
    virtual bool IsFlagged(int i) const;
    // Grows whenever the rows change without the list pane knowing.
    virtual int GetChangeCount() const;

    std::vector<FileEntry> entries;
    int cursor = -1;             // row under the cursor; -1 when none
    int first_row = 0;           // first row the list pane shows
    ListFilter filter = nullptr; // NULL keeps every name
    MusicPlayer* filter_ctx = nullptr;

  protected:
    // Row i, or NULL when i is out of range.
    const FileEntry* Row(int i) const;
    FileEntry* CursorRow();
};

// One directory of the file system: directories and archives first, then
// playlists, then the other names the filter keeps, each group sorted
// case-insensitively; names beginning with '.' are never listed.
class FileList : public IFileList {
  public:
    // With NULL nothing is listed; otherwise the directory is listed at once.
    FileList(const char* directory, ListFilter filter, MusicPlayer* context);

    const char* GetDirectory() const override;
    // Enter (-1) goes to the parent and puts the cursor on the folder left.
    int Enter(int i) override;

    // Replaces the rows with the listing of dir (directory is not changed).
    void SetDirectory(const std::string& dir);
    // Appends the listing of dir; with recurse each sub-directory's contents
    // take its place.
    void AddDirectory(const std::string& dir, bool recurse);

    std::string directory;
};
