#include "player/formats_database.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kPieceSize = 2000; // lines are read in pieces of 1999 characters
}

bool FormatsDatabase::Load(const char* identifier, const char* path)
{
    if (!identifier || !path)
        return false;
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    char line[kPieceSize];
    const size_t id_length = strlen(identifier);
    bool found = false;
    while (fgets(line, sizeof line, file)) {
        if (strncmp(line, identifier, id_length) == 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        fprintf(stderr, "FormatsDatabase: Couldn't find identifier %s.\n", identifier);
        fclose(file);
        return false;
    }
    entries_.clear();
    if (!fgets(line, sizeof line, file))
        line[0] = '\0';
    fclose(file);

    for (const char* p = line; *p;) {
        const size_t n = strcspn(p, ",\n");
        if (n > 0)
            entries_.emplace_back(p, n);
        p += n;
        if (*p)
            ++p;
    }
    std::sort(entries_.begin(), entries_.end());
    return true;
}

bool FormatsDatabase::Contains(const char* extension) const
{
    // lower_bound gives the first entry not below the extension, so equality still has to be
    // tested.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), extension);
    return it != entries_.end() && *it == extension;
}
