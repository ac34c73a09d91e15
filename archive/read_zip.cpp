/*
 * Steps through an archive member by member up to the wanted index, stats that member so its name
 * and size can be logged, then reads its first bytes into the caller's buffer. Each step that
 * fails is logged by the shared check and ends the call with -1.
 */
#include "archive/read_zip.h"

#include <cstdio>

bool check_fex_error(fex_err_t error)
{
    if (!error)
        return true;
    fprintf(stderr, "Error: %s\n", fex_err_str(error));
    return false;
}

int64_t read_zip(uint8_t* buf, const char* path, int64_t size, int index)
{
    fex_t* opened = nullptr;
    fex_err_t error = fex_open(&opened, path);
    FexHandle archive(opened);
    if (!check_fex_error(error))
        return -1;
    // Index 2 advances twice. If the archive runs out first, the loop stops with fex_done true,
    // which the test below reports.
    for (int i = 0; i < index && !fex_done(archive.get()); ++i)
        if (!check_fex_error(fex_next(archive.get())))
            return -1;
    if (index < 0 || fex_done(archive.get())) {
        check_fex_error("Archive member not found");
        return -1;
    }
    if (!check_fex_error(fex_stat(archive.get())))
        return -1;
    fprintf(stderr, "read_zip: %s [%lld / %lld]\n", fex_name(archive.get()),
            static_cast<long long>(size), static_cast<long long>(fex_size(archive.get())));
    if (size < 0) {
        check_fex_error("Negative read size");
        return -1;
    }
    if (!check_fex_error(fex_read(archive.get(), buf, size)))
        return -1;
    return size;
}
