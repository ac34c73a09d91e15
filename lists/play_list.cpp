#include "lists/play_list.h"

#include <cstdio>
#include <cstdlib>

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

void PlayList::Add(const std::string&, int64_t, const std::string&, int, int, int) {}
void PlayList::Remove(int) {}
void PlayList::Move(int, int) {}
void PlayList::Clear() {}
void PlayList::Next(bool) {}
void PlayList::Prev(bool) {}

int PlayList::GetCurrent() const
{
    return shuffle ? shuffled_index : play_pos;
}

void PlayList::SetCurrent(int) {}
void PlayList::Shuffle() {}

bool PlayList::Save(const std::string&) const
{
    return false;
}
