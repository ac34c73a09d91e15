/* A Startrekker AM player: a four-voice ProTracker-style module (M.K.,
   FLT4, ...) with its ".nt" companion beside it, whose "AM" entries turn
   instruments into synthesised waveforms (sine, saw, square, noise) with an
   attack, attack, decay, sustain, release envelope, vibrato and a pitch
   fall. Plain samples play as ProTracker plays them. Effects: 0 arpeggio,
   1/2 slides, 3 tone portamento, 4 vibrato, A volume slide, B jump,
   C volume, D break, F speed and tempo. */
#include "tracker.h"

static const char name[] = "Startrekker AM (Velmora)";
static const char creator[] = "Velmora, from the Startrekker AM format description";

enum {
    INSTRUMENTS = 31,
    PATTERN_BYTES = 1024,
    ROWS = 64,
    ORDERS = 128,
    NT_HEADER = 144,
    NT_ENTRY = 120,
    WAVE_BYTES = 64,
    NOISE_BYTES = 256,
    CIA_CLOCK = 1773447,
};

/* Envelope stages of an AM voice. */
enum { ATTACK1, ATTACK2, DECAY, SUSTAIN, RELEASE, DONE };

struct am_instrument {
    u16 start_level;
    u16 level[3], speed[3]; /* attack 1, attack 2, decay (towards sustain) */
    u16 sustain_time, release_speed;
    u8 waveform; /* 0 sine, 1 saw, 2 square, 3 noise */
    s16 pitch_fall, vibrato_depth, vibrato_speed;
    u8 octave;
};

static struct {
    const u8 *data;
    u32 orders, patterns;
    unsigned length;
    struct paula_sample samples[INSTRUMENTS + 1]; /* 0: none */
    struct am_instrument am[INSTRUMENTS + 1];
    u8 is_am[INSTRUMENTS + 1];
} song;

struct voice {
    struct paula_voice paula;
    struct paula_sample wave; /* what an AM voice plays */
    unsigned instrument;
    u16 note_period, target, slide_speed;
    s16 volume; /* the channel's, 0-64 */
    u8 effect, parameter, vibrato, vibrato_phase;
    /* AM state */
    u8 stage;
    s16 level; /* 0-255 */
    u16 stage_ticks;
    u16 am_phase;
    s16 fall;
};

static struct voice voices[4];
static unsigned tick, row, position, speed;
/* A jump or break asked for on this row: where the next row plays. */
static unsigned jump_position, jump_row;
static int jump_due;

/* 64 steps of a sine, -127..127. */
static const s8 sine[64] = {
    0,    12,   25,   37,   49,   60,   71,   81,   90,   98,   106,  112,  117,  122,  125,  126,
    127,  126,  125,  122,  117,  112,  106,  98,   90,   81,   71,   60,   49,   37,   25,   12,
    0,    -12,  -25,  -37,  -49,  -60,  -71,  -81,  -90,  -98,  -106, -112, -117, -122, -125, -126,
    -127, -126, -125, -122, -117, -112, -106, -98,  -90,  -81,  -71,  -60,  -49,  -37,  -25,  -12,
};

static s8 waves[3][WAVE_BYTES] __attribute__((aligned(2)));
static s8 noise[NOISE_BYTES] __attribute__((aligned(2)));

static void make_waves(void)
{
    u16 seed = 0x1234;
    for (unsigned i = 0; i < WAVE_BYTES; i++) {
        waves[0][i] = sine[i];
        waves[1][i] = (s8)(i * 4 - 128);
        waves[2][i] = i < WAVE_BYTES / 2 ? 127 : -128;
    }
    for (unsigned i = 0; i < NOISE_BYTES; i++) {
        seed = (u16)(seed * 75 + 74);
        noise[i] = (s8)(seed >> 8);
    }
}

static const u8 *module_tag(const u8 *data, u32 size)
{
    static const char tags[][5] = {"M.K.", "M!K!", "FLT4", "4CHN", "EXO4"};
    if (size < 1084)
        return 0;
    for (unsigned t = 0; t < sizeof tags / sizeof tags[0]; t++)
        if (data[1080] == tags[t][0] && data[1081] == tags[t][1] && data[1082] == tags[t][2] &&
            data[1083] == tags[t][3])
            return data + 1080;
    return 0;
}

static int has_nt_header(const u8 *nt, u32 size)
{
    static const char header[] = "ST1.? ModuleINFO";
    if (size < 16)
        return 0;
    for (unsigned i = 0; i < 16; i++)
        if (header[i] != '?' && nt[i] != (u8)header[i])
            return 0;
    return nt[4] == '2' || nt[4] == '3';
}

static void read_am(struct am_instrument *am, const u8 *e)
{
    am->start_level = read_word(e + 6);
    for (unsigned s = 0; s < 3; s++) {
        am->level[s] = read_word(e + 8 + 4 * s);
        am->speed[s] = read_word(e + 10 + 4 * s);
    }
    /* the sustain level is the decay's target */
    am->sustain_time = read_word(e + 20);
    am->release_speed = read_word(e + 24);
    am->waveform = (u8)(read_word(e + 26) & 3);
    am->pitch_fall = (s16)read_word(e + 28);
    am->vibrato_depth = (s16)read_word(e + 30);
    am->vibrato_speed = (s16)read_word(e + 32);
    am->octave = (u8)(read_word(e + 34) & 3);
}

/* The companion's AM entries; 0 when it is not a ModuleINFO file or names
   no AM instrument. */
static int read_companion(const u8 *nt, u32 size)
{
    memset(song.is_am, 0, sizeof song.is_am);
    if (!nt || !has_nt_header(nt, size))
        return 0;
    int found = 0;
    for (unsigned i = 0; i < INSTRUMENTS; i++) {
        const u32 at = NT_HEADER + (u32)i * NT_ENTRY;
        if (at + 36 > size || nt[at] != 'A' || nt[at + 1] != 'M')
            continue;
        read_am(&song.am[i + 1], nt + at);
        song.is_am[i + 1] = 1;
        found = 1;
    }
    return found;
}

static void read_samples(const u8 *data, u32 size, u32 at)
{
    memset(song.samples, 0, sizeof song.samples);
    for (unsigned i = 0; i < INSTRUMENTS; i++) {
        const u8 *h = data + 20 + 30 * i;
        u32 words = read_word(h + 22);
        if (at > size || 2 * words > size - at)
            words = at < size ? (size - at) / 2 : 0;
        struct paula_sample *s = &song.samples[i + 1];
        s->volume = h[25] > 64 ? 64 : h[25];
        if (words > 1) {
            s->start = (const s8 *)data + at;
            s->length = (u16)words;
            const u32 loop_start = read_word(h + 26), loop_words = read_word(h + 28);
            if (loop_words > 1 && loop_start + loop_words <= words) {
                s->loop = s->start + 2 * loop_start;
                s->loop_length = (u16)loop_words;
            }
        }
        if (!s->loop) {
            s->loop = (const s8 *)&silent_word;
            s->loop_length = 1;
        }
        at += 2 * (u32)read_word(h + 22);
    }
}

/* The module holds together: its tag, orders and patterns. */
int player_layout(const u8 *data, u32 size)
{
    if (!module_tag(data, size))
        return 0;
    const unsigned length = data[950];
    if (length == 0 || length > ORDERS)
        return 0;
    const u32 patterns = 1084;
    const u32 pattern_count = largest_order(data + 952, ORDERS) + 1;
    if (size - patterns < pattern_count * PATTERN_BYTES)
        return 0;
    song.data = data;
    song.orders = 952;
    song.patterns = patterns;
    song.length = length;
    read_samples(data, size, patterns + pattern_count * PATTERN_BYTES);
    return 1;
}

/* Byte by byte: gcc would merge the stores into one long write, a fault at
   an odd address on the 68000. */
static void add_suffix(char *path)
{
    static const char suffix[] = ".nt";
    char *end = path;
    while (*end)
        end++;
    for (unsigned i = 0; i < sizeof suffix; i++) {
        end[i] = suffix[i];
        __asm__("" ::: "memory");
    }
}

/* The .nt beside the module, between the check and the start: it must
   hold AM entries. */
static s32 load_companion(void)
{
    call_service(globals->copy_dir);
    call_service(globals->copy_file);
    add_suffix(globals->path);
    if (call_service(globals->load_file) != 0)
        return -1;
    u32 size;
    const u8 *nt = list_data(1, &size);
    return nt && read_companion(nt, size) ? 0 : -1;
}

static void set_tempo(unsigned bpm)
{
    globals->timer = divide_unsigned(CIA_CLOCK, (u16)bpm);
    call_service(globals->set_timer);
}

static s32 init_sound(void)
{
    memset(voices, 0, sizeof voices);
    make_waves();
    silence_channels();
    tick = row = position = 0;
    jump_due = 0;
    speed = 6;
    set_tempo(125);
    return 0;
}

static s32 end_sound(void)
{
    silence_channels();
    return 0;
}

/* One step of a level towards a target: nonzero once it is there. A speed of
   0 holds the level where it is. */
static int step_towards(s16 *level, u16 target, u16 speed_)
{
    const s16 t = (s16)(target > 255 ? 255 : target);
    if (*level == t)
        return 1;
    if (*level < t)
        *level = (s16)(*level + speed_ > t ? t : *level + speed_);
    else
        *level = (s16)(*level - speed_ < t ? t : *level - speed_);
    return *level == t;
}

static void start_am(struct voice *v, unsigned channel)
{
    const struct am_instrument *am = &song.am[v->instrument];
    v->stage = ATTACK1;
    v->level = (s16)(am->start_level > 255 ? 255 : am->start_level);
    v->stage_ticks = 0;
    v->am_phase = 0;
    v->fall = 0;
    const unsigned bytes = WAVE_BYTES >> am->octave;
    if (am->waveform == 3) {
        v->wave.start = noise;
        v->wave.length = NOISE_BYTES / 2;
    } else {
        v->wave.start = waves[am->waveform];
        v->wave.length = (u16)(bytes / 2);
    }
    if (am->waveform != 3 && am->octave) {
        /* a shorter cycle: every (1 << octave)th step of the wave */
        static s8 shortened[4][3][WAVE_BYTES] __attribute__((aligned(2)));
        s8 *to = shortened[channel][am->waveform];
        for (unsigned i = 0; i < bytes; i++)
            to[i] = waves[am->waveform][i << am->octave];
        v->wave.start = to;
    }
    v->wave.loop = v->wave.start;
    v->wave.loop_length = v->wave.length;
    v->paula.sample = &v->wave;
}

/* One tick of an AM voice's envelope. */
static void envelope_tick(struct voice *v)
{
    const struct am_instrument *am = &song.am[v->instrument];
    switch (v->stage) {
    case ATTACK1:
    case ATTACK2:
    case DECAY:
        if (step_towards(&v->level, am->level[v->stage], am->speed[v->stage]))
            v->stage++;
        break;
    case SUSTAIN:
        if (am->sustain_time != 0xFFFF && ++v->stage_ticks > am->sustain_time)
            v->stage = RELEASE;
        break;
    case RELEASE:
        if (step_towards(&v->level, 0, am->release_speed))
            v->stage = DONE;
        break;
    default:
        break;
    }
}

static void start_note(struct voice *v, unsigned channel)
{
    if (song.is_am[v->instrument])
        start_am(v, channel);
    else
        v->paula.sample = v->instrument ? &song.samples[v->instrument] : 0;
    start_sample(&v->paula, channel);
}

/* ProTracker's vibrato: about twice the depth either way. */
static s16 vibrato_offset(u8 phase, unsigned depth)
{
    return (s16)(multiply_signed(sine[phase & 63], (s16)depth) >> 6);
}

static void play_cell(struct voice *v, unsigned channel, const u8 *cell)
{
    const unsigned instrument = (cell[0] & 0xF0) | cell[2] >> 4;
    const u16 period = read_word(cell) & 0x0FFF;
    v->effect = cell[2] & 0x0F;
    v->parameter = cell[3];
    if (instrument) {
        v->instrument = instrument;
        v->volume = song.is_am[instrument] ? 64 : song.samples[instrument].volume;
    }
    if (period) {
        if (v->effect == 3) {
            v->target = period;
        } else {
            v->note_period = v->paula.period = v->target = period;
            v->vibrato_phase = 0;
            start_note(v, channel);
        }
    }
    const unsigned x = v->parameter >> 4, y = v->parameter & 0x0F;
    switch (v->effect) {
    case 3:
        if (v->parameter)
            v->slide_speed = v->parameter;
        break;
    case 4:
        if (x || y)
            v->vibrato = v->parameter;
        break;
    case 0xB:
        jump_position = v->parameter;
        jump_row = 0;
        jump_due = 1;
        break;
    case 0xC:
        v->volume = clamp_volume(v->parameter);
        break;
    case 0xD:
        if (!jump_due)
            jump_position = position + 1;
        jump_row = x * 10 + y < ROWS ? x * 10 + y : 0;
        jump_due = 1;
        break;
    case 0xF:
        if (v->parameter >= 32)
            set_tempo(v->parameter);
        else if (v->parameter)
            speed = v->parameter;
        break;
    default:
        break;
    }
}

static void slide_to_target(struct voice *v)
{
    if (v->note_period < v->target)
        v->note_period = v->note_period + v->slide_speed > v->target ? v->target : v->note_period + v->slide_speed;
    else if (v->note_period > v->target)
        v->note_period = v->note_period < v->target + v->slide_speed ? v->target : v->note_period - v->slide_speed;
    v->paula.period = v->note_period;
}

static void play_effect(struct voice *v)
{
    const unsigned x = v->parameter >> 4, y = v->parameter & 0x0F;
    switch (v->effect) {
    case 0:
        if (v->parameter) { /* arpeggio by period ratios of 2^(n/12), in 1/256ths */
            static const u16 ratio[16] = {256, 242, 228, 215, 203, 192, 181, 171,
                                          161, 152, 144, 136, 128, 121, 114, 108};
            unsigned phase = tick;
            while (phase >= 3)
                phase -= 3;
            const unsigned n = phase == 1 ? x : phase == 2 ? y : 0;
            v->paula.period = clamp_period((s32)((u32)multiply_signed((s16)v->note_period, (s16)ratio[n]) >> 8));
        }
        break;
    case 1:
        v->note_period = v->paula.period = clamp_period((s32)v->note_period - v->parameter);
        break;
    case 2:
        v->note_period = v->paula.period = clamp_period((s32)v->note_period + v->parameter);
        break;
    case 3:
        slide_to_target(v);
        break;
    case 4:
        v->vibrato_phase = (u8)(v->vibrato_phase + (v->vibrato >> 4));
        v->paula.period = clamp_period((s32)v->note_period + vibrato_offset(v->vibrato_phase, v->vibrato & 15));
        break;
    case 0xA:
        v->volume = clamp_volume((s16)(v->volume + (x ? (s16)x : -(s16)y)));
        break;
    default:
        break;
    }
}

/* The AM voice's own period and volume on every tick. */
static void am_tick(struct voice *v)
{
    if (!song.is_am[v->instrument] || v->paula.sample != &v->wave)
        return;
    const struct am_instrument *am = &song.am[v->instrument];
    envelope_tick(v);
    v->fall = (s16)(v->fall + am->pitch_fall);
    s32 period = (s32)v->paula.period + v->fall;
    if (am->vibrato_depth) {
        v->am_phase = (u16)(v->am_phase + am->vibrato_speed);
        period += multiply_signed(sine[(v->am_phase >> 2) & 63], am->vibrato_depth) >> 7;
    }
    v->paula.period = clamp_period(period);
}

static void play_row(void)
{
    if (jump_due) {
        position = next_position(position, jump_position, song.length);
        row = jump_row;
        jump_due = 0;
    } else if (row >= ROWS) {
        position = next_position(position, position + 1, song.length);
        row = 0;
    }
    const u8 *pattern = song.data + song.patterns + song.data[song.orders + position] * PATTERN_BYTES;
    for (unsigned channel = 0; channel < 4; channel++)
        play_cell(&voices[channel], channel, pattern + row * 16 + channel * 4);
    row++;
}

static struct paula_voice *paula_voice(unsigned channel)
{
    struct voice *v = &voices[channel];
    v->paula.volume = v->volume;
    if (song.is_am[v->instrument] && v->paula.sample == &v->wave)
        v->paula.volume = (s16)(multiply_signed(v->volume, v->level) >> 8);
    return &v->paula;
}

static void voice_effect(unsigned channel)
{
    play_effect(&voices[channel]);
}

static s32 interrupt(void)
{
    for (unsigned channel = 0; channel < 4; channel++)
        voices[channel].paula.period = voices[channel].note_period;
    play_tick(paula_voice, tick == 0, play_row, voice_effect);
    for (unsigned channel = 0; channel < 4; channel++) {
        am_tick(&voices[channel]);
        AUDIO[channel].period = voices[channel].paula.period;
        AUDIO[channel].volume = (u16)paula_voice(channel)->volume;
    }
    if (++tick >= speed)
        tick = 0;
    return 0;
}

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, end_sound, interrupt),
    {DTP_ExtLoad, (u32)load_companion},
    {0, 0},
};
