/*
 * Checks how Input turns key mapping text into a table and how it turns SDL key events into
 * actions. The parsing tests call the static parsers directly, while the map tests build an Input
 * from a temporary file, or from a missing one to get the built-in table, and read its entries.
 * The repeat tests feed one event or none per 60 ms poll. Input keeps the held modifiers and the
 * repeat timer between calls, so the order of steps within a test matters.
 */
#include "app/input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <string>
#include <unistd.h>
#include <vector>

#include "app/key_action.h"

namespace {

// Modifier bits that are ORed with an SDL key code to form a table index, so each combination of L
// and R has its own entry for a key.
constexpr int kL = Input::kModL;
constexpr int kR = Input::kModR;

// Builds a zeroed key event with just the type and key code set, so fields left unset hold no
// random values.
SDL_Event key_event(int type, int key)
{
    SDL_Event event{};
    event.type = static_cast<Uint8>(type);
    event.key.type = static_cast<Uint8>(type);
    event.key.keysym.sym = static_cast<SDLKey>(key);
    return event;
}

// Writes the text to a file, builds an Input from it and removes the file at once, which works
// because the map is read during construction. Binary mode keeps arbitrary bytes unchanged.
Input input_with(const std::string& lines)
{
    const std::string name = "keymappings_" + std::to_string(getpid()) + ".cfg";
    const char* path = name.c_str();
    std::ofstream(path, std::ios::binary) << lines;
    Input input(path);
    remove(path);
    return input;
}

TEST(KeyMapParsing, ButtonNames)
{
    struct Case {
        const char* text;
        int index;
    };
    // The L and R prefixes may come in either order and give the same index. Power and hold have
    // one index each, so a modifier before them is ignored, while an unknown one such as MOD_X_
    // makes the whole name invalid.
    const Case cases[] = {
        {"UP", SDLK_UP},
        {"DOWN = x", SDLK_DOWN},
        {"LEFT", SDLK_LEFT},
        {"RIGHT", SDLK_RIGHT},
        {"A", SDLK_LCTRL},
        {"ANYTHING", SDLK_LCTRL}, // first character decides
        {"B", SDLK_LALT},
        {"X", SDLK_SPACE},
        {"Y", SDLK_LSHIFT},
        {"START", SDLK_RETURN},
        {"SELECT", SDLK_ESCAPE},
        {"MOD_L_UP", kL | SDLK_UP},
        {"MOD_R_A", kR | SDLK_LCTRL},
        {"MOD_L_R_A", kL | kR | SDLK_LCTRL},
        {"MOD_R_L_A", kL | kR | SDLK_LCTRL},
        {"POWER", Input::kPowerButton},
        {"MOD_L_POWER", Input::kPowerButton},
        {"HOLD", Input::kHoldSwitch},
        {"MOD_R_HOLD", Input::kHoldSwitch},
        {"FOO", -1},
        {"", -1},
        {" UP", -1},
        {"MOD_X_UP", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Input::ParseButton(c.text), c.index) << c.text;
}

TEST(KeyMapParsing, ActionNames)
{
    struct Case {
        const char* text;
        int code;
    };
    // A leading plus adds the repeat flag, and a trailing newline does no harm. Longer text such
    // as DELETEALL is accepted for kDelete, but the shortened DEL is not, nor is a plus with
    // nothing after it.
    const Case cases[] = {
        {"UP", kUp},
        {"+UP", kAutoRepeat | kUp},
        {"QUIT\n", kQuit},
        {"+VOLUP", kAutoRepeat | kVolumeUp},
        {"PGDOWN", kPageDown},
        {"PLISTADD", kPlaylistAdd},
        {"PLAYLIST", kPlaylist},
        {"SCREENSHOT", kScreenshot},
        {"SAVE", kSave},
        {"INC_SUBTUNE", kIncSubtune},
        {"DEC_SUBTUNE", kDecSubtune},
        {"TOGGLEBLEND", kToggleBlend},
        {"DELETEALL", kDelete},
        {"DEL", -1},
        {"NOTHING", -1},
        {"", -1},
        {"+", -1},
        {" UP", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Input::ParseAction(c.text), c.code) << c.text;
}

TEST(KeyMap, BuiltInEntries)
{
    Input input("no_such_keymappings.cfg");
    struct Case {
        int index, entry;
    };
    // The entries from 0x81 up hold the repeat flag and the action in one number: UP is stored as
    // 0x81, yet the repeat tests below get plain kUp. Keys without a mapping read 0, here the
    // letter a and L with START.
    const Case cases[] = {
        {SDLK_UP, 0x81},
        {SDLK_LEFT, 0x8D},
        {SDLK_RIGHT, 0x8C},
        {SDLK_LCTRL, kNext},
        {SDLK_LALT, kEnter},
        {SDLK_SPACE, kBack},
        {SDLK_LSHIFT, 0x91},
        {SDLK_RETURN, kPause},
        {SDLK_ESCAPE, kPlaylist},
        {kL | SDLK_LCTRL, kSave},
        {kL | SDLK_ESCAPE, kHold},
        {kL | SDLK_UP, 0x88},
        {kR | SDLK_RETURN, kQuit},
        {kR | SDLK_SPACE, 0x98},
        {kR | SDLK_RIGHT, 0x9C},
        {kL | kR | SDLK_LCTRL, kScreenshot},
        {kL | kR | SDLK_ESCAPE, kSpeed},
        {kL | kR | SDLK_LSHIFT, kToggleBlend},
        {kL | kR | SDLK_DOWN, 0x9F},
        {SDLK_a, 0},
        {kL | SDLK_RETURN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(input.entry(c.index), c.entry) << std::hex << c.index;
    EXPECT_EQ(input.power_action(), kQuit);
    EXPECT_EQ(input.hold_action(), kHoldSwitch);
}

TEST(KeyMap, FileLines)
{
    // A line whose action is unknown leaves the earlier entry alone: A keeps kNext after FOO, and
    // X keeps kBack after +DEL. Both orders of L and R reach the same kind of entry, with or
    // without blanks around the equals sign.
    Input input = input_with("MOD_L_R_X = SCREENSHOT\n"
                             "MOD_R_L_Y=SCREENSHOT\n"
                             "MOD_L_UP = +VOLUP\n"
                             "A = FOO\n"
                             "X = +DEL\n"
                             "Y = DELETEALL\n"
                             " B = QUIT\n"
                             "no equals sign\n"
                             "START=  PAUSE=NEXT\n"
                             "POWER = +PAUSE\n"
                             "HOLD = HOLD\n");
    EXPECT_EQ(input.entry(kL | kR | SDLK_SPACE), kScreenshot);
    EXPECT_EQ(input.entry(kL | kR | SDLK_LSHIFT), kScreenshot);
    EXPECT_EQ(input.entry(kL | SDLK_UP), kAutoRepeat | kVolumeUp);
    EXPECT_EQ(input.entry(SDLK_LCTRL), kNext);
    EXPECT_EQ(input.entry(SDLK_SPACE), kBack);
    EXPECT_EQ(input.entry(SDLK_LSHIFT), kDelete);
    EXPECT_EQ(input.entry(SDLK_LALT), kEnter);  // a line may not start with a blank
    EXPECT_EQ(input.entry(SDLK_RETURN), kNext); // split at the last '='
    EXPECT_EQ(input.power_action(), kPause);    // the repeat flag is dropped
    EXPECT_EQ(input.hold_action(), kHold);
}

TEST(KeyMap, PowerKeepsQuitForUnknownAction)
{
    // An unknown action must not leave the power button without one, so kQuit stays. In the second
    // case the name is valid and just the repeat flag is dropped.
    EXPECT_EQ(input_with("POWER = NOTHING\n").power_action(), kQuit);
    EXPECT_EQ(input_with("POWER = +QUIT\n").power_action(), kQuit);
}

TEST(KeyMap, LongLineIsReadInPieces)
{
    // 62 characters per read: the rest "X=REPEAT" is read as a line of its own.
    const std::string filler(62 - 3, 'Z');
    // "UP=" and 59 filler characters make exactly 62. That first piece names no action, so UP
    // keeps its built-in entry, and the second piece maps X.
    Input input = input_with("UP=" + filler + "X=REPEAT\n");
    EXPECT_EQ(input.entry(SDLK_UP), 0x81);
    EXPECT_EQ(input.entry(SDLK_SPACE), kRepeat);
}

// Presses and releases, one poll of 60 ms each, with the actions polled.
struct Step {
    int type; // SDL_KEYDOWN, SDL_KEYUP or 0 for no event
    int key;
    int action;
};

// Feeds the steps to one Input in order, so modifiers and repeat time carry over from step to
// step. Type 0 passes a null event, which still lets 60 ms go by.
void run_steps(Input& input, const std::vector<Step>& steps)
{
    int n = 0;
    for (const Step& s : steps) {
        SDL_Event event = key_event(s.type, s.key);
        EXPECT_EQ(input.HandleEvent(s.type ? &event : nullptr, 60), s.action) << "step " << n;
        ++n;
    }
}

TEST(AutoRepeat, RepeatingKeyFiresOnPressThirdPollThenEveryPoll)
{
    Input input("no_such_keymappings.cfg");
    // The press starts a wait of 160 ms. Two empty polls leave 100 and then 40, the third brings
    // it to -20 and fires, and from there each further poll fires again.
    run_steps(input, {{SDL_KEYDOWN, SDLK_DOWN, kDown},
                      {0, 0, 0},
                      {0, 0, 0},
                      {0, 0, kDown}, // 160 - 180 < 0
                      {0, 0, kDown},
                      {0, 0, kDown},
                      {SDL_KEYUP, SDLK_DOWN, 0},
                      {0, 0, 0}});
}

TEST(AutoRepeat, PlainKeyFiresOnce)
{
    Input input("no_such_keymappings.cfg");
    // START is mapped without the repeat flag, so holding it gives kPause on the press and nothing
    // afterwards.
    run_steps(input, {{SDL_KEYDOWN, SDLK_RETURN, kPause}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
}

TEST(AutoRepeat, ShoulderPressKeepsRepeatReleaseStopsIt)
{
    Input input("no_such_keymappings.cfg");
    // The L press does not count against the 160 ms, so three empty polls are still needed after
    // it. The release of L ends the repeat even though UP itself was never released.
    run_steps(input, {{SDL_KEYDOWN, SDLK_UP, kUp},
                      {SDL_KEYDOWN, SDLK_TAB, 0}, // L pressed: the repeat goes on,
                      {0, 0, 0},                  // its poll takes no time off
                      {0, 0, 0},
                      {0, 0, kUp},
                      {SDL_KEYUP, SDLK_TAB, 0}, // any release stops it
                      {0, 0, 0},
                      {0, 0, 0},
                      {0, 0, 0}});
}

TEST(AutoRepeat, ModifiersSelectTheEntry)
{
    Input input("no_such_keymappings.cfg");
    // R stays held from the first step, so START quits and, once L joins it, A takes a screenshot.
    // Releasing R leaves L with A, which saves; releasing L leaves plain A, which is kNext. Each
    // press looks up the modifiers held at that moment.
    run_steps(input, {{SDL_KEYDOWN, SDLK_BACKSPACE, 0},
                      {SDL_KEYDOWN, SDLK_RETURN, kQuit},
                      {SDL_KEYUP, SDLK_RETURN, 0},
                      {SDL_KEYDOWN, SDLK_TAB, 0},
                      {SDL_KEYDOWN, SDLK_LCTRL, kScreenshot},
                      {SDL_KEYUP, SDLK_BACKSPACE, 0},
                      {SDL_KEYDOWN, SDLK_LCTRL, kSave},
                      {SDL_KEYUP, SDLK_TAB, 0},
                      {SDL_KEYDOWN, SDLK_LCTRL, kNext},
                      {SDL_KEYDOWN, SDLK_a, 0}});
}

TEST(AutoRepeat, MappedRepeatFromFile)
{
    Input input = input_with("MOD_L_UP = +VOLUP\n");
    // The repeat flag set in the file behaves like a built-in one: the press fires at once and the
    // third empty poll fires again.
    run_steps(input, {{SDL_KEYDOWN, SDLK_TAB, 0},
                      {SDL_KEYDOWN, SDLK_UP, kVolumeUp},
                      {0, 0, 0},
                      {0, 0, 0},
                      {0, 0, kVolumeUp}});
}

} // namespace

namespace {

TEST(KeyMap, ShippedExampleChangesNothing)
{
    Input built_in("no_such_keymappings.cfg");
    Input shipped(VELMORA_SOURCE_DIR "/data/keymappings.cfg");
    // Compares the full table, modifier combinations included, so a change to the built-in map has
    // to be made in the example file too.
    for (int i = 0; i < Input::kMapSize; ++i)
        EXPECT_EQ(shipped.entry(i), built_in.entry(i)) << std::hex << i;
    EXPECT_EQ(shipped.power_action(), built_in.power_action());
    EXPECT_EQ(shipped.hold_action(), built_in.hold_action());
}

} // namespace

namespace {

TEST(AutoRepeat, WindowCloseAsksToEnd)
{
    Input input("no_such_keymappings.cfg");
    SDL_Event event{};
    event.type = SDL_QUIT;
    // Closing the window gives its own action without going through the key map.
    EXPECT_EQ(input.HandleEvent(&event, 60), kCloseRequest);
}

} // namespace

namespace {

TEST(KeyMap, ArbitraryBytesLeaveTheMapUsable)
{
    std::string bytes;
    // The fixed seed makes the same text on each run, so a failure can be repeated. Unsigned
    // arithmetic wraps on overflow.
    uint32_t seed = 777;
    const char* pieces[] = {"MOD_L_", "MOD_R_", "MOD_L_R_", "=",    "+",    " ",  "\n",
                            "UP",     "A",      "POWER",    "HOLD", "QUIT", "VOL"};
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1103515245 + 12345;
        // Mixes raw bytes with real name fragments, so that some lines get past the first checks
        // and reach the deeper parsing.
        if ((seed >> 16) % 3 == 0)
            bytes += static_cast<char>(seed >> 8);
        else
            bytes += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
    }
    Input input = input_with(bytes);
    for (int i = 0; i < Input::kMapSize; ++i) {
        const int code = input.entry(i) & ~kAutoRepeat;
        // With the repeat flag removed, an entry must be 0 or an action up to kToggleBlend. Code
        // 26 lies inside that range but may not appear.
        EXPECT_TRUE(code >= 0 && code <= kToggleBlend && code != 26) << i;
    }
    // Unlike a table entry, the power action may not be 0.
    EXPECT_TRUE(input.power_action() >= 1 && input.power_action() <= kToggleBlend);
}

} // namespace
