#include "lists/m3u_play_list.h"

M3uPlayList::M3uPlayList(const std::string&) {}

int M3uPlayList::GetCount() const
{
    return static_cast<int>(paths.size());
}

void M3uPlayList::PopFront()
{
    if (paths.empty())
        return;
    paths.pop_front();
    titles.pop_front();
    archive_indices.pop_front();
    lengths.pop_front();
    subtunes.pop_front();
}

int parse_time(const char*)
{
    return -1;
}
