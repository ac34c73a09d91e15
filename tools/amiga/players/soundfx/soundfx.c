/* A SoundFX player: 1.3 modules (15 instruments, "SONG") and 2.0 modules
   (31 instruments, "SO31"). Four voices, six ticks a row, the tick rate the
   module's own CIA timer value. Written from the format description. */
#include "tracker.h"

static const char name[] = "SoundFX (Velmora)";
static const char creator[] = "Velmora, from the SoundFX format description";

enum {
    INSTRUMENT_BYTES = 30,
    PATTERN_BYTES = 1024,
    ROWS = 64,
    ORDERS = 128,
    TICKS_PER_ROW = 6,
    DEFAULT_TIMER = 14565,
    STOP = 0xFFFE,  /* "STP": the voice falls silent */
    BREAK = 0xFFFD, /* "BRK": the next position after this row */
};

/* Three octaves, C-1 to B-3. */
static const u16 periods[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

static struct {
    const u8 *data;
    unsigned instruments;
    u32 orders, patterns;
    unsigned length;
    u16 timer;
    struct paula_sample samples[32]; /* 0: none */
} song;

struct voice {
    struct paula_voice paula;
    u16 note_period, target;
    u8 effect, parameter;
};

static struct voice voices[4];
static unsigned tick, row, position;
static int break_row;

/* The 1.3 layout: lengths at 0, tag at 60, 15 instrument headers at 80; 2.0:
   at 0, 124 and 144. The order table follows the headers. */
static u32 tag_offset(unsigned instruments)
{
    return 4 * instruments;
}

static u32 headers_offset(unsigned instruments)
{
    return tag_offset(instruments) + 20;
}

static unsigned instruments_of(const u8 *data, u32 size)
{
    if (size >= 64 && read_long(data + 60) == 0x534F4E47) /* SONG */
        return 15;
    if (size >= 128 && read_long(data + 124) == 0x534F3331) /* SO31 */
        return 31;
    return 0;
}

/* Nonzero when the module holds together: its tag, its order list and all
   its patterns inside the file. The samples may be cut short. */
int player_layout(const u8 *data, u32 size)
{
    const unsigned instruments = instruments_of(data, size);
    if (!instruments)
        return 0;
    const u32 orders = headers_offset(instruments) + instruments * INSTRUMENT_BYTES;
    if (size < orders + 2 + ORDERS)
        return 0;
    const unsigned length = data[orders];
    if (length == 0 || length > ORDERS)
        return 0;
    const u32 patterns = orders + 2 + ORDERS;
    const u32 pattern_count = largest_order(data + orders + 2, ORDERS) + 1;
    if (size - patterns < pattern_count * PATTERN_BYTES)
        return 0;
    song.data = data;
    song.instruments = instruments;
    song.orders = orders + 2;
    song.patterns = patterns;
    song.length = length;
    const u16 timer = read_word(data + tag_offset(instruments) + 4);
    song.timer = timer ? timer : DEFAULT_TIMER;

    u32 at = patterns + pattern_count * PATTERN_BYTES;
    memset(song.samples, 0, sizeof song.samples);
    for (unsigned i = 0; i < instruments; i++) {
        const u32 stored = read_long(data + 4 * i);
        const u8 *h = data + headers_offset(instruments) + i * INSTRUMENT_BYTES;
        u32 words = read_word(h + 22);
        if (stored < 2 * words)
            words = stored / 2;
        if (at > size || stored > size - at)
            words = at < size ? (size - at) / 2 : 0;
        struct paula_sample *s = &song.samples[i + 1];
        s->volume = h[25] > 64 ? 64 : h[25];
        if (words) {
            s->start = (const s8 *)data + at;
            s->length = (u16)words;
            const u32 loop_start = read_word(h + 26); /* bytes */
            const u32 loop_words = read_word(h + 28);
            if (loop_words > 1 && loop_start + 2 * loop_words <= 2 * words) {
                s->loop = s->start + loop_start;
                s->loop_length = (u16)loop_words;
            }
        }
        if (!s->loop) {
            s->loop = (const s8 *)&silent_word;
            s->loop_length = 1;
        }
        at += stored;
    }
    return 1;
}

static s32 init_sound(void)
{
    memset(voices, 0, sizeof voices);
    silence_channels();
    tick = row = position = 0;
    break_row = 0;
    globals->timer = song.timer;
    call_service(globals->set_timer);
    return 0;
}

static s32 end_sound(void)
{
    silence_channels();
    return 0;
}

/* The table's note nearest a period. */
static unsigned note_of(u16 period)
{
    unsigned note = 0;
    while (note < 35 && periods[note] > period)
        note++;
    return note;
}

static u16 period_of(int note)
{
    return periods[note < 0 ? 0 : note > 35 ? 35 : note];
}

static void play_cell(struct voice *v, unsigned channel, const u8 *cell)
{
    const u16 word = read_word(cell);
    v->effect = cell[2] & 0x0F;
    v->parameter = cell[3];
    if (word == STOP) {
        DMACON = (u16)(1u << channel);
        v->paula.volume = 0;
        v->effect = 0;
        return;
    }
    if (word == BREAK) {
        break_row = 1;
        v->effect = 0;
        return;
    }
    unsigned instrument = (cell[0] & 0x10) | cell[2] >> 4;
    if (instrument > song.instruments)
        instrument = 0;
    if (instrument) {
        v->paula.sample = &song.samples[instrument];
        v->paula.volume = v->paula.sample->volume;
    }
    const u16 period = word & 0x0FFF;
    if (period) {
        v->note_period = v->paula.period = v->target = period;
        start_sample(&v->paula, channel);
    }
    const s16 base = v->paula.sample ? v->paula.sample->volume : v->paula.volume;
    switch (v->effect) {
    case 1:
        v->paula.period = v->note_period;
        break;
    case 3:
        set_filter(1);
        break;
    case 4:
        set_filter(0);
        break;
    case 5: /* volume up from the instrument's */
        v->paula.volume = clamp_volume((s16)(base + v->parameter));
        break;
    case 6:
        v->paula.volume = clamp_volume((s16)(base - v->parameter));
        break;
    case 7: /* step: slide to y notes up (7) or down (8), x a tick */
    case 8: {
        const int steps = v->parameter & 0x0F;
        const int note = (int)note_of(v->note_period) + (v->effect == 7 ? steps : -steps);
        v->target = period_of(note);
        break;
    }
    default:
        break;
    }
}

static void play_effect(struct voice *v)
{
    const unsigned x = v->parameter >> 4, y = v->parameter & 0x0F;
    switch (v->effect) {
    case 1: { /* arpeggio: the note, x notes up, y notes up */
        const unsigned phase = tick % 3;
        const unsigned offset = phase == 1 ? x : phase == 2 ? y : 0;
        v->paula.period = period_of((int)(note_of(v->note_period) + offset));
        break;
    }
    case 2: /* pitch bend: x lowers, y raises */
        v->paula.period = clamp_period((s32)v->paula.period + (x ? (s32)x : -(s32)y));
        break;
    case 7:
    case 8:
        if (v->paula.period > v->target)
            v->paula.period = v->paula.period - x < v->target ? v->target : (u16)(v->paula.period - x);
        else if (v->paula.period < v->target)
            v->paula.period = v->paula.period + x > v->target ? v->target : (u16)(v->paula.period + x);
        break;
    default:
        break;
    }
}

static void move_on(void)
{
    row = 0;
    break_row = 0;
    position = next_position(position, position + 1, song.length);
}

/* The position moves on when a row is due past the pattern's end or a
   break: the song ends after its last row has played. */
static void play_row(void)
{
    if (row == ROWS || break_row)
        move_on();
    const u8 *pattern = song.data + song.patterns + song.data[song.orders + position] * PATTERN_BYTES;
    for (unsigned channel = 0; channel < 4; channel++)
        play_cell(&voices[channel], channel, pattern + row * 16 + channel * 4);
    row++;
}

static struct paula_voice *paula_voice(unsigned channel)
{
    return &voices[channel].paula;
}

static void voice_effect(unsigned channel)
{
    play_effect(&voices[channel]);
}

static s32 interrupt(void)
{
    play_tick(paula_voice, tick == 0, play_row, voice_effect);
    if (++tick == TICKS_PER_ROW)
        tick = 0;
    return 0;
}

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, end_sound, interrupt),
    {0, 0},
};
