#include "app/archive_members.h"

#include "archive/fex.h"
#include "archive/read_zip.h"

std::vector<ArchiveMember> archive_members(const std::string& path)
{
    std::vector<ArchiveMember> members;
    fex_t* raw = nullptr;
    if (!check_fex_error(fex_open(&raw, path.c_str())))
        return members;
    FexHandle archive(raw);
    while (!fex_done(archive.get())) {
        if (!check_fex_error(fex_stat(archive.get())))
            break;
        members.push_back({fex_name(archive.get()), fex_size(archive.get())});
        if (!check_fex_error(fex_next(archive.get())))
            break;
    }
    return members;
}
