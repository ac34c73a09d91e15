// The player's play list: rows collected from the browser or loaded from
// playlist files, a play position, an optional shuffle order and a counter of
// changes for the list pane.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lists/file_list.h"

class PlayList : public IFileList {
  public:
    PlayList(ListFilter filter, MusicPlayer* context);

    // The play list is never listed from a directory: the filter is ignored.
    void SetFilter(ListFilter filter, MusicPlayer* context) override;
    const char* GetDirectory() const override; // NULL
    int Enter(int i) override;                 // does nothing, returns 0
    bool IsFlagged(int i) const override;      // i is GetCurrent ()
    int GetChangeCount() const override;

    // With shuffle on, the row takes a random place after the play position
    // in the shuffle order; otherwise it comes last.
    void Add(const std::string& name, int64_t size, const std::string& path, int archive_index,
             int length, int subtune);
    // Out-of-range rows are ignored. Removing the playing row leaves nothing
    // playing in the list (the song itself plays on).
    void Remove(int i);
    // Puts a copy of row from before row to (to = GetCount () appends) and
    // removes the original. Any other playing row stays the playing one; moving
    // the playing row itself leaves nothing playing, as removing it does (with
    // shuffle on it stays playing). Out of range: nothing.
    void Move(int from, int to);
    void Clear();
    // Advance the play position (wrap: past the end to the first entry, and
    // from nothing playing to the first); without wrap the end gives -1.
    void Next(bool wrap);
    void Prev(bool wrap);
    // The playing row, -1 when none.
    int GetCurrent() const;
    // Makes row i the playing one; out of range gives -1.
    void SetCurrent(int i);
    // Builds a new random order of all rows (rand (), never seeded here).
    void Shuffle();
    // Writes the rows as a ".vpl" playlist through a temporary file renamed
    // over path. Returns false (leaving path untouched) when any write fails.
    bool Save(const std::string& path) const;

    // A permutation of the current rows at all times.
    std::vector<uint32_t> shuffle_order;
    int play_pos = -1;       // row (shuffle off) or position in shuffle_order (on); -1 none
    int shuffled_index = -1; // row of the playing entry in shuffle mode; -1 none
    int change_count = 0;
    bool shuffle = false; // set by the application before it calls Shuffle
};
