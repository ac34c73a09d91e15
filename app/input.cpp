#include "app/input.h"

#include <cstdio>
#include <cstring>

#include "app/key_action.h"
#include "hw/hardware.h"

namespace {

// These key codes lie below 0x200, so OR-ing in kModL or kModR never collides with bits of the key
// itself.
constexpr int kKeyL = SDLK_TAB;
constexpr int kKeyR = SDLK_BACKSPACE;
constexpr int kKeyA = SDLK_LCTRL;
constexpr int kKeyB = SDLK_LALT;
constexpr int kKeyX = SDLK_SPACE;
constexpr int kKeyY = SDLK_LSHIFT;
constexpr int kKeyStart = SDLK_RETURN;
constexpr int kKeySelect = SDLK_ESCAPE;

// Indexed by action code; 26 has no name.
const char* const kActionNames[] = {
    nullptr,       "UP",          "DOWN",       "PGUP",      "PGDOWN",      "ENTER", "BACK",
    "QUIT",        "VOLUP",       "VOLDOWN",    "REPEAT",    "SHUFFLE",     "FF",    "REW",
    "PAUSE",       "LENGTHUP",    "LENGTHDOWN", "PLISTADD",  "PLAYLIST",    "NEXT",  "PREV",
    "BLANK",       "HOLD",        "SPEED",      "DELETE",    "SCREENSHOT",  nullptr, "SAVE",
    "INC_SUBTUNE", "DEC_SUBTUNE", "BLENDUP",    "BLENDDOWN", "TOGGLEBLEND",
};

bool starts_with(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Poll takes one event per pass, and SDL's queue holds 128: a moving mouse
// or a joystick's axes would fill it and crowd key events out. The player
// uses neither, so they never enter the queue.
void ignore_pointer_and_joystick_events()
{
    for (const Uint8 type :
         {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_JOYAXISMOTION,
          SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP})
        SDL_EventState(type, SDL_IGNORE);
}

} // namespace

Input::Input(const char* keymap_path)
{
    // The defaults must come first: SetDefaults clears the whole table and would wipe bindings
    // read from the file.
    SetDefaults();
    LoadKeyMappings(keymap_path);
    ignore_pointer_and_joystick_events();
}

void Input::SetDefaults()
{
    struct Binding {
        int modifiers, key, entry;
    };
    const int r = kAutoRepeat;
    const Binding bindings[] = {
        {0, SDLK_UP, r | kUp},
        {0, SDLK_DOWN, r | kDown},
        {0, SDLK_LEFT, r | kRewind},
        {0, SDLK_RIGHT, r | kFastForward},
        {0, kKeyA, kNext},
        {0, kKeyB, kEnter},
        {0, kKeyX, kBack},
        {0, kKeyY, r | kPlaylistAdd},
        {0, kKeyStart, kPause},
        {0, kKeySelect, kPlaylist},
        {kModL, kKeyA, kSave},
        {kModL, kKeySelect, kHold},
        {kModL, SDLK_UP, r | kVolumeUp},
        {kModL, SDLK_DOWN, r | kVolumeDown},
        {kModL, SDLK_RIGHT, r | kLengthUp},
        {kModL, SDLK_LEFT, r | kLengthDown},
        {kModR, SDLK_UP, r | kPageUp},
        {kModR, SDLK_DOWN, r | kPageDown},
        {kModR, SDLK_RIGHT, r | kIncSubtune},
        {kModR, SDLK_LEFT, r | kDecSubtune},
        {kModR, kKeyA, kPrev},
        {kModR, kKeyB, kShuffle},
        {kModR, kKeyX, r | kDelete},
        {kModR, kKeyY, kRepeat},
        {kModR, kKeyStart, kQuit},
        {kModL | kModR, kKeyA, kScreenshot},
        {kModL | kModR, kKeyStart, kBlank},
        {kModL | kModR, kKeySelect, kSpeed},
        {kModL | kModR, SDLK_UP, r | kBlendUp},
        {kModL | kModR, SDLK_DOWN, r | kBlendDown},
        {kModL | kModR, kKeyY, kToggleBlend},
    };
    // A zero entry means the combination has no action.
    key_map_.fill(0);
    for (const Binding& b : bindings)
        key_map_[b.key | b.modifiers] = static_cast<uint8_t>(b.entry);
}

void Input::LoadKeyMappings(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return;
    char line[63];
    while (fgets(line, sizeof line, file)) {
        const char* equals = strrchr(line, '=');
        if (!equals)
            continue;
        const char* action_text = equals + 1;
        while (*action_text == ' ')
            ++action_text;
        const int index = ParseButton(line);
        const int code = ParseAction(action_text);
        if (code < 0)
            continue;
        if (index == kPowerButton)
            power_action_ = code & ~kAutoRepeat;
        else if (index == kHoldSwitch)
            hold_action_ = code & ~kAutoRepeat;
        else if (index >= 0)
            key_map_[index] = static_cast<uint8_t>(code);
    }
    fclose(file);
}

int Input::ParseButton(const char* text)
{
    int modifiers = 0;
    // The two-shoulder prefixes are tested before the single ones: "MOD_L_R_UP" also starts with
    // "MOD_L_", and taking that match would leave "R_UP", which names no button.
    if (starts_with(text, "MOD_L_R_") || starts_with(text, "MOD_R_L_")) {
        modifiers = kModL | kModR;
        text += 8;
    } else if (starts_with(text, "MOD_R_")) {
        modifiers = kModR;
        text += 6;
    } else if (starts_with(text, "MOD_L_")) {
        modifiers = kModL;
        text += 6;
    }
    // The modifiers are dropped for these two, so "MOD_L_POWER" means the same as "POWER".
    if (starts_with(text, "POWER"))
        return kPowerButton;
    if (starts_with(text, "HOLD"))
        return kHoldSwitch;
    struct Name {
        const char* prefix;
        int key;
    };
    const Name names[] = {
        {"UP", SDLK_UP},      {"DOWN", SDLK_DOWN},    {"LEFT", SDLK_LEFT}, {"RIGHT", SDLK_RIGHT},
        {"A", kKeyA},         {"B", kKeyB},           {"X", kKeyX},        {"Y", kKeyY},
        {"START", kKeyStart}, {"SELECT", kKeySelect},
    };
    for (const Name& name : names) {
        // With UP at key code 273, "MOD_L_UP" gives 273 | 512 = 785.
        if (starts_with(text, name.prefix))
            return name.key | modifiers;
    }
    return -1;
}

int Input::ParseAction(const char* text)
{
    int flag = 0;
    if (*text == '+') {
        flag = kAutoRepeat;
        ++text;
    }
    for (int code = 1; code < static_cast<int>(sizeof kActionNames / sizeof kActionNames[0]);
         ++code) {
        // The null check steps over code 26, which has no name. "+VOLUP" matches code 8 and
        // returns 8 | 0x80 = 136.
        if (kActionNames[code] && starts_with(text, kActionNames[code]))
            return code | flag;
    }
    return -1;
}

int Input::Poll(int elapsed_ms)
{
    // While either hardware source reports, HandleEvent is not called, so the repeat timer stands
    // still for that call.
    if (poll_hold_switch())
        return hold_action_;
    if (poll_power_button())
        return power_action_;
    SDL_Event event;
    if (SDL_PollEvent(&event))
        return HandleEvent(&event, elapsed_ms);
    return HandleEvent(nullptr, elapsed_ms);
}

int Input::KeyDown(int key)
{
    // A shoulder press changes only the modifiers. An action already held keeps repeating as it
    // was looked up, until some key is released.
    if (key == kKeyL) {
        modifiers_ |= kModL;
        return 0;
    }
    if (key == kKeyR) {
        modifiers_ |= kModR;
        return 0;
    }
    const int index = key | modifiers_;
    // The flag stays in held_action_, where HandleEvent tests it, and is stripped only from the
    // returned code. A key outside the table gives 0, no action.
    held_action_ = (index >= 0 && index < kMapSize) ? key_map_[index] : 0;
    repeat_timer_ = kFirstRepeatMs;
    return held_action_ & ~kAutoRepeat;
}

int Input::HandleEvent(const SDL_Event* event, int elapsed_ms)
{
    if (event && event->type == SDL_KEYDOWN)
        return KeyDown(event->key.keysym.sym);
    if (event && event->type == SDL_QUIT)
        return kCloseRequest;
    if (event && event->type == SDL_KEYUP) {
        if (event->key.keysym.sym == kKeyL)
            modifiers_ &= ~kModL;
        else if (event->key.keysym.sym == kKeyR)
            modifiers_ &= ~kModR;
        // Releasing any key, a shoulder included, ends the current repeat.
        held_action_ = 0;
    }
    if (!(held_action_ & kAutoRepeat))
        return 0;
    // At 60 ms per call the timer goes 160, 100, 40, -20, so the first repeat comes on the third
    // call after the press.
    repeat_timer_ -= elapsed_ms;
    if (repeat_timer_ > 0)
        return 0;
    // Adding the interval instead of setting it carries the overshoot along: -20 becomes 20. One
    // call returns at most one repeat, however much time has passed.
    repeat_timer_ += kRepeatMs;
    return held_action_ & ~kAutoRepeat;
}
