#include "archive/fex.h"

struct fex_t {};

fex_err_t fex_open(fex_t** out, const char*)
{
    *out = nullptr;
    return "Not yet supported";
}

void fex_close(fex_t* archive)
{
    delete archive;
}

bool fex_done(const fex_t*)
{
    return true;
}

fex_err_t fex_next(fex_t*)
{
    return nullptr;
}

const char* fex_name(const fex_t*)
{
    return "";
}

fex_err_t fex_stat(fex_t*)
{
    return nullptr;
}

int64_t fex_size(const fex_t*)
{
    return -1;
}

fex_err_t fex_read(fex_t*, void*, int64_t)
{
    return "Not yet supported";
}

const char* fex_err_str(fex_err_t error)
{
    return error ? error : "";
}
