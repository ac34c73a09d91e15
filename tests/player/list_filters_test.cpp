/*
 * Checks which names the three list filters accept, using a player whose single fake plug-in takes
 * ".fake".
 */
#include "player/list_filter.h"

#include <gtest/gtest.h>

#include "player/music_player.h"
#include "tests/player/fake_plugin.h"

TEST(ListFilters, BrowserZipAndSavedPlaylists)
{
    MusicPlayer player(false, {make_fake<0>()});
    struct Case {
        const char* name;
        bool browser, zip, saved;
    };
    // "song.FAKE" passes because extensions match in either case. Archives such as "inner.zip" and
    // "x.Z" are listed by the browser but not inside a zip.
    const Case cases[] = {
        {"song.FAKE", true, true, false},    {"inner.zip", true, false, false},
        {"inner.m3u", true, true, false},    {"mine.vpl", true, true, true},
        {"list.pls", true, true, false},     {"x.Z", true, false, false},
        {"readme.txt", false, false, false}, {"noext", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(browser_filter(&player, c.name), c.browser) << c.name;
        EXPECT_EQ(zip_filter(&player, c.name), c.zip) << c.name;
        EXPECT_EQ(is_saved_playlist(&player, c.name), c.saved) << c.name;
    }
    // Filtering must go by name alone and never start a decoder.
    EXPECT_EQ(fake<0>().starts, 0);
}
