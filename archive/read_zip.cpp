#include "archive/read_zip.h"

#include <cstdio>

bool check_fex_error(fex_err_t error)
{
    if (!error)
        return true;
    fprintf(stderr, "Error: %s\n", fex_err_str(error));
    return false;
}

namespace {

constexpr int64_t kReadStep = 64 * 1024;

// The archive at path opened on member number index; NULL (logged) when it
// does not open or has no such member.
FexHandle open_member(const char* path, int index)
{
    fex_t* opened = nullptr;
    fex_err_t error = fex_open(&opened, path);
    FexHandle archive(opened);
    if (!check_fex_error(error))
        return nullptr;
    for (int i = 0; i < index && !fex_done(archive.get()); ++i)
        if (!check_fex_error(fex_next(archive.get())))
            return nullptr;
    if (index < 0 || fex_done(archive.get())) {
        check_fex_error("Archive member not found");
        return nullptr;
    }
    if (!check_fex_error(fex_stat(archive.get())))
        return nullptr;
    return archive;
}

} // namespace

int64_t read_zip(uint8_t* buf, const char* path, int64_t size, int index)
{
    FexHandle archive = open_member(path, index);
    if (!archive)
        return -1;
    if (size < 0) {
        check_fex_error("Negative read size");
        return -1;
    }
    if (!check_fex_error(fex_read(archive.get(), buf, size)))
        return -1;
    return size;
}

bool read_zip_member(const char* path, int index, std::vector<uint8_t>* data)
{
    data->clear();
    FexHandle archive = open_member(path, index);
    if (!archive)
        return false;
    for (;;) {
        const size_t used = data->size();
        if (static_cast<int64_t>(used) > kMaxMemberBytes) {
            data->clear();
            return check_fex_error("Archive member larger than 64 MB");
        }
        data->resize(used + kReadStep);
        int64_t got = 0;
        fex_err_t error = fex_read_some(archive.get(), data->data() + used, kReadStep, &got);
        data->resize(used + static_cast<size_t>(got));
        if (!check_fex_error(error)) {
            data->clear();
            return false;
        }
        if (got == 0)
            break;
    }
    return true;
}
