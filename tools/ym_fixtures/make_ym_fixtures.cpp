// make_ym_fixtures <folder>: writes the YM fixtures of fixture_tunes() there.
#include <cstdio>
#include <string>

#include "tools/ym_fixtures/fixture_tunes.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_ym_fixtures <folder>\n");
        return 2;
    }
    for (const ymwriter::NamedTune& t : ymwriter::fixture_tunes()) {
        std::string path = std::string(argv[1]) + "/" + t.file;
        if (!ymwriter::save(path, ymwriter::write(t.tune))) {
            fprintf(stderr, "make_ym_fixtures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
