/*
 * Steps through an archive with the fex calls, either to a numbered member or across them all
 * collecting names.
 */
#include "app/archive_members.h"

#include "archive/fex.h"
#include "archive/read_zip.h"

bool find_archive_member(const std::string& path, int index, ArchiveMember* member)
{
    if (index < 0)
        return false;
    fex_t* raw = nullptr;
    if (!check_fex_error(fex_open(&raw, path.c_str())))
        return false;
    FexHandle archive(raw);
    // Members are reached one step at a time: index 2 takes two fex_next calls. Running out of
    // members on the way returns false with *member untouched.
    for (int n = 0; n < index; ++n) {
        if (fex_done(archive.get()) || !check_fex_error(fex_next(archive.get())))
            return false;
    }
    if (fex_done(archive.get()) || !check_fex_error(fex_stat(archive.get())))
        return false;
    member->name = fex_name(archive.get());
    member->size = fex_size(archive.get());
    return true;
}

std::vector<std::string> archive_member_names(const std::string& path)
{
    std::vector<std::string> names;
    fex_t* raw = nullptr;
    if (!check_fex_error(fex_open(&raw, path.c_str())))
        return names;
    FexHandle archive(raw);
    while (!fex_done(archive.get())) {
        names.push_back(fex_name(archive.get()));
        // A failed step ends the walk, but the names gathered so far are still returned.
        if (!check_fex_error(fex_next(archive.get())))
            break;
    }
    return names;
}
