#include "archive/read_zip.h"

#include <cstdio>

bool check_fex_error(fex_err_t error)
{
    if (!error)
        return true;
    fprintf(stderr, "Error: %s\n", fex_err_str(error));
    return false;
}

int64_t read_zip(uint8_t*, const char* path, int64_t, int)
{
    FexHandle archive;
    fex_t* raw = nullptr;
    fex_err_t error = fex_open(&raw, path);
    archive.reset(raw);
    check_fex_error(error);
    return -1;
}
