// Archive listing: the bytes as a file the browser opens by its contents
// (zip, rar, 7z or gzip), listed as a folder tree whose every folder is
// entered and left again.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "lists/zip_file_list.h"

namespace {

// libarchive's 7z reader allocates (and fills) what an encoded header claims
// before it checks it: 8.6 GB for a 266-byte file. That is the library's and
// cannot be bounded from outside, so inputs holding a 7z signature anywhere
// (self-extracting archives are found inside executables) are left out here;
// our listing code is the same for every kind.
bool holds_7z(const uint8_t* data, size_t size)
{
    static const uint8_t kSignature[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
    return memmem(data, size, kSignature, sizeof kSignature) != nullptr;
}

// Enters each folder row below the current one, depth first, at most budget
// folders in all.
void walk(ZipFileList& list, int* budget)
{
    for (int row = 0; row < list.GetCount(); ++row) {
        list.GetName(row);
        list.GetPath(row);
        list.GetSize(row);
        list.GetArchiveIndex(row);
    }
    const int folders = list.dir_rows;
    for (int row = 0; row < folders && --*budget > 0; ++row) {
        if (list.Enter(row) != 0)
            return;
        walk(list, budget);
        list.Enter(-1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (holds_7z(data, size))
        return 0;
    // ".rsn" is identified by its first bytes like a name of no known kind.
    const std::string path = fuzz::write_input(data, size, ".rsn");
    ZipFileList list(path.c_str(), nullptr, nullptr);
    if (!list.IsOpen())
        return 0;
    int budget = 256;
    walk(list, &budget);
    list.SetDirectory("/");
    return 0;
}
