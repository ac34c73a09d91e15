/* A Game Music Creator player: 15 instruments, an order list of pattern
   offsets, four voices on the 50 Hz tick. Written from the format
   description. */
#include "tracker.h"

static const char name[] = "Game Music Creator (Velmora)";
static const char creator[] = "Velmora, from the Game Music Creator format description";

enum {
    INSTRUMENTS = 15,
    INSTRUMENT_BYTES = 16,
    ORDER_COUNT = 243,
    ORDERS = 244,
    MAX_ORDERS = 100,
    PATTERNS = 444,
    PATTERN_BYTES = 1024,
    ROWS = 64,
    DEFAULT_SPEED = 6,
    CUT = 0xFFFE,
};

static struct {
    const u8 *data;
    unsigned length;
    struct paula_sample samples[INSTRUMENTS + 1]; /* 0: none */
} song;

struct voice {
    struct paula_voice paula;
    u8 effect, parameter;
};

static struct voice voices[4];
static unsigned speed, tick, row, position;
static int next; /* the position after this row, or -1 */

static unsigned order(unsigned position)
{
    return read_word(song.data + ORDERS + 2 * position) / PATTERN_BYTES;
}

static u32 pattern_count(const u8 *data)
{
    u32 most = 0;
    for (unsigned i = 0; i < MAX_ORDERS; i++) {
        const u32 offset = read_word(data + ORDERS + 2 * i);
        if (offset > most)
            most = offset;
    }
    return most / PATTERN_BYTES + 1;
}

/* The header's own rules: instrument volumes up to 64, loops inside their
   samples, 1-100 orders, each a whole pattern's offset. */
static int header_holds(const u8 *data)
{
    for (unsigned i = 0; i < INSTRUMENTS; i++) {
        const u8 *h = data + i * INSTRUMENT_BYTES;
        if (h[7] > 64 || read_word(h + 12) > read_word(h + 4))
            return 0;
    }
    if (data[ORDER_COUNT] == 0 || data[ORDER_COUNT] > MAX_ORDERS)
        return 0;
    for (unsigned i = 0; i < MAX_ORDERS; i++)
        if (read_word(data + ORDERS + 2 * i) % PATTERN_BYTES)
            return 0;
    return 1;
}

/* A loop by its address in the memory the module was saved from, else the
   sample's last words; silence when it has none. */
static void set_loop(struct paula_sample *s, const u8 *h)
{
    const u32 words = read_word(h + 12);
    s->loop = (const s8 *)&silent_word;
    s->loop_length = 1;
    if (words < 2 || !s->start)
        return;
    u32 start = read_long(h + 8) - read_long(h);
    if (start > 2u * s->length || 2u * s->length - start < 2 * words)
        start = 2u * (s->length - words);
    s->loop = s->start + start;
    s->loop_length = (u16)words;
}

/* Nonzero when the module holds together: its header and all its patterns
   inside the file. The samples may be cut short. */
int player_layout(const u8 *data, u32 size)
{
    if (size < PATTERNS || !header_holds(data))
        return 0;
    const u32 patterns = pattern_count(data);
    if (size - PATTERNS < patterns * PATTERN_BYTES)
        return 0;
    song.data = data;
    song.length = data[ORDER_COUNT];
    memset(song.samples, 0, sizeof song.samples);
    u32 at = PATTERNS + patterns * PATTERN_BYTES;
    for (unsigned i = 0; i < INSTRUMENTS; i++) {
        const u8 *h = data + i * INSTRUMENT_BYTES;
        struct paula_sample *s = &song.samples[i + 1];
        const u32 stored = 2u * read_word(h + 4);
        const u32 words = at + stored <= size ? stored / 2 : at < size ? (size - at) / 2 : 0;
        s->volume = h[7];
        if (words) {
            s->start = (const s8 *)data + at;
            s->length = (u16)words;
        }
        set_loop(s, h);
        at += stored;
    }
    return 1;
}

static s32 init_sound(void)
{
    memset(voices, 0, sizeof voices);
    silence_channels();
    speed = DEFAULT_SPEED;
    tick = row = position = 0;
    next = -1;
    return 0;
}

static s32 end_sound(void)
{
    silence_channels();
    return 0;
}

static void play_cell(struct voice *v, unsigned channel, const u8 *cell)
{
    const u16 word = read_word(cell);
    v->effect = cell[2] & 0x0F;
    v->parameter = cell[3];
    if (word == CUT) {
        DMACON = (u16)(1u << channel);
        v->paula.volume = 0;
        return;
    }
    const unsigned instrument = cell[2] >> 4;
    if (instrument) {
        v->paula.sample = &song.samples[instrument];
        v->paula.volume = v->paula.sample->volume;
    }
    if (word & 0x0FFF) {
        v->paula.period = word & 0x0FFF;
        start_sample(&v->paula, channel);
    }
    switch (v->effect) {
    case 3:
        v->paula.volume = v->parameter > 64 ? 64 : v->parameter;
        break;
    case 4:
        next = (int)position + 1;
        break;
    case 5:
        next = v->parameter;
        break;
    case 6:
        set_filter(1);
        break;
    case 7:
        set_filter(0);
        break;
    case 8:
        if (v->parameter)
            speed = v->parameter;
        break;
    default:
        break;
    }
}

static void slide(struct voice *v)
{
    if (v->effect == 1)
        v->paula.period = clamp_period((s32)v->paula.period - v->parameter);
    else if (v->effect == 2)
        v->paula.period = clamp_period((s32)v->paula.period + v->parameter);
}

static void move_to(unsigned target)
{
    position = next_position(position, target, song.length);
    row = 0;
}

static void play_row(void)
{
    if (next >= 0)
        move_to((unsigned)next);
    else if (row == ROWS)
        move_to(position + 1);
    next = -1;
    const u8 *pattern = song.data + PATTERNS + order(position) * PATTERN_BYTES;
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
    slide(&voices[channel]);
}

static s32 interrupt(void)
{
    play_tick(paula_voice, tick == 0, play_row, voice_effect);
    if (++tick >= speed)
        tick = 0;
    return 0;
}

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, end_sound, interrupt),
    {0, 0},
};
