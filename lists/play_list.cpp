#include "lists/play_list.h"

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <memory>

namespace {

// A position after the element at removed is taken out: the removed one
// itself gives -1, later ones move up.
int after_removal(int position, int removed)
{
    // With row 2 removed, 5 becomes 4, 1 stays 1 and -1 stays -1.
    if (position == removed)
        return -1;
    return removed < position ? position - 1 : position;
}

// Where row r ends up when row from is moved before row to.
int after_move(int r, int from, int to)
{
    if (r < 0)
        return r;
    // to is counted before the row is taken out, so a move down lands one lower: from 1 to 4 turns
    // A B C D E into A C D B E, where B ends at 3 while C and D each move up by one.
    if (r == from)
        return to > from ? to - 1 : to;
    if (to > from && r > from && r < to)
        return r - 1;
    if (to < from && r >= to && r < from)
        return r + 1;
    return r;
}

// Titles and paths are single lines in a playlist file.
std::string one_line(const std::string& text)
{
    std::string line = text;
    // A line break inside a title would otherwise be read back as the start of another key line.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    return line;
}

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

} // namespace

PlayList::PlayList(ListFilter list_filter, MusicPlayer* context)
{
    filter = list_filter;
    filter_ctx = context;
}

void PlayList::SetFilter(ListFilter, MusicPlayer*) {}

const char* PlayList::GetDirectory() const
{
    return nullptr;
}

int PlayList::Enter(int)
{
    return 0;
}

bool PlayList::IsFlagged(int i) const
{
    return i >= 0 && i == GetCurrent();
}

int PlayList::GetChangeCount() const
{
    return change_count;
}

void PlayList::Add(const std::string& name, int64_t size, const std::string& path,
                   int archive_index, int length, int subtune)
{
    FileEntry row;
    row.name = name;
    row.path = path;
    row.size = size;
    row.archive_index = archive_index;
    row.length = length;
    row.subtune = subtune;
    entries.push_back(std::move(row));
    const uint32_t added = static_cast<uint32_t>(entries.size() - 1);
    if (!shuffle) {
        shuffle_order.push_back(added);
    } else {
        // A row added while shuffle is on takes a random place among the
        // entries still to come, so a list built in shuffle mode plays shuffled.
        const int first_free = play_pos + 1;
        const int places = static_cast<int>(shuffle_order.size()) - first_free + 1;
        shuffle_order.insert(shuffle_order.begin() + first_free + rand() % places, added);
    }
    ++change_count;
}

void PlayList::Remove(int i)
{
    if (i < 0 || i >= GetCount())
        return;
    // The place in the shuffle order is looked up before anything changes. With order 1 2 0 and
    // play_pos 1 (row 2), removing row 1 frees place 0, so play_pos drops to 0; the order is
    // renumbered to 1 0 and shuffled_index to 1, which is the same song.
    auto slot = std::find(shuffle_order.begin(), shuffle_order.end(), static_cast<uint32_t>(i));
    if (!shuffle) {
        play_pos = after_removal(play_pos, i);
    } else if (i == shuffled_index) {
        play_pos = -1;
    } else if (slot - shuffle_order.begin() < play_pos) {
        --play_pos;
    }
    shuffled_index = after_removal(shuffled_index, i);
    shuffle_order.erase(slot);
    for (uint32_t& row : shuffle_order)
        if (row > static_cast<uint32_t>(i))
            --row;
    entries.erase(entries.begin() + i);
    // In shuffle mode play_pos may have named the last position, which is gone
    // (SetCurrent takes a row for a position there).
    play_pos = std::min(play_pos, GetCount() - 1);
    // Removing the last row from under the cursor moves it to the new last one, or to -1 in an
    // emptied list.
    if (cursor >= GetCount())
        --cursor;
    ++change_count;
}

void PlayList::Move(int from, int to)
{
    int count = GetCount();
    if (from < 0 || from >= count || to < 0 || to > count)
        return;
    FileEntry row = entries[from];
    entries.insert(entries.begin() + to, std::move(row));
    // Inserting above the original pushes it down to from + 1, so that is where it is erased.
    entries.erase(entries.begin() + (to < from ? from + 1 : from));
    // Places in the shuffle order stay put and are just renumbered, so with shuffle on play_pos
    // needs no change.
    for (uint32_t& r : shuffle_order)
        r = static_cast<uint32_t>(after_move(static_cast<int>(r), from, to));
    shuffled_index = after_move(shuffled_index, from, to);
    // The moved copy takes the place of the playing row, which is removed:
    // the list then has nothing playing, as when the playing row is removed.
    if (!shuffle)
        play_pos = play_pos == from ? -1 : after_move(play_pos, from, to);
    ++change_count;
}

void PlayList::Clear()
{
    entries.clear();
    shuffle_order.clear();
    ++change_count;
    cursor = -1;
    play_pos = -1;
    shuffled_index = -1;
}

void PlayList::Next(bool wrap)
{
    if (wrap || play_pos >= 0) {
        ++play_pos;
        ++change_count;
    }
    // With three rows, stepping on from position 2 gives 3, which becomes 0 with wrap and -1
    // without. An empty list ends at -1 either way.
    if (play_pos < 0 || play_pos >= GetCount())
        play_pos = wrap && GetCount() > 0 ? 0 : -1;
    if (shuffle)
        shuffled_index = play_pos < 0 ? -1 : static_cast<int>(shuffle_order[play_pos]);
}

void PlayList::Prev(bool wrap)
{
    ++change_count;
    --play_pos;
    if (play_pos < 0)
        play_pos = wrap ? GetCount() - 1 : -1;
    if (shuffle)
        shuffled_index = play_pos < 0 ? -1 : static_cast<int>(shuffle_order[play_pos]);
}

int PlayList::GetCurrent() const
{
    return shuffle ? shuffled_index : play_pos;
}

void PlayList::SetCurrent(int i)
{
    ++change_count;
    if (i < 0 || i >= GetCount())
        i = -1;
    play_pos = i;
    shuffled_index = i;
}

void PlayList::Shuffle()
{
    int count = GetCount();
    if (count == 0)
        return;
    shuffle_order.resize(count);
    for (int k = 0; k < count; ++k)
        shuffle_order[k] = static_cast<uint32_t>(k);
    // Place k swaps with a random one in 0..k, itself included; swapping keeps shuffle_order a
    // permutation.
    for (int k = 1; k < count; ++k)
        std::swap(shuffle_order[k], shuffle_order[rand() % (k + 1)]);
}

bool PlayList::Save(const std::string& path) const
{
    std::string temp = path + ".tmp";
    std::unique_ptr<FILE, FileCloser> file(fopen(temp.c_str(), "wb"));
    if (!file)
        return false;
    bool ok = true;
    for (int i = 0; i < GetCount() && ok; ++i) {
        // Lengths are written in whole seconds, which parse_time turns back into milliseconds:
        // 185400 is written as 185 and read as 185000.
        ok = fprintf(file.get(), "Title  =%s\nFile   =%s\nIndex  =%d\nLength =%d\nSubtune=%d\n",
                     one_line(GetName(i)).c_str(), one_line(GetPath(i)).c_str(), GetArchiveIndex(i),
                     GetLength(i) / 1000, GetSubtune(i)) >= 0;
    }
    ok = fflush(file.get()) == 0 && ok;
    // The call stands before && ok so that the file is closed after a failed write too; release
    // keeps the unique_ptr from closing it a second time.
    ok = fclose(file.release()) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0)
        return true;
    remove(temp.c_str());
    return false;
}
