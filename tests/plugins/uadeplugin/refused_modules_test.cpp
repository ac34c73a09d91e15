// Damaged modules of tools/amiga_fixtures, each refused by its player's
// check: the song ends before a sound, with the bridge's log line.
#include <string>

#include "amiga_render.h"

namespace {

using namespace amiga_test;

class RefusedModule : public AmigaPlay, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedModule, PlayersCheckRefusesIt)
{
    testing::internal::CaptureStderr();
    const Render r = render(fixture(GetParam()), 5.0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.left.empty());
    EXPECT_NE(log.find("uade_song_end: module check failed (1)"), std::string::npos);
}

// Cut short, a part past the end, or a reference to what is not there.
INSTANTIATE_TEST_SUITE_P(Damaged, RefusedModule,
                         ::testing::Values("SID2.cut", "SID2.badtrack", "SID2.badoffset", "DM2.cut",
                                           "DM2.badblocks", "DM2.nosignature", "DMU.cut", "DMU.badtrack",
                                           "DMU.badcount", "DMU.sevenbadtrack"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

}  // namespace
