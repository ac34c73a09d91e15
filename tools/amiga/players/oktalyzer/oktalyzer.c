/* An Oktalyzer player: up to eight voices on the four Paula channels. A
   channel the module pairs plays a mix of its two voices, made here in
   software into buffers Paula plays at a fixed rate; the others play their
   samples themselves. 50 Hz ticks. Written from the format description. */
#include "mix.h"
#include "tracker.h"

static const char name[] = "Oktalyzer (Velmora)";
static const char creator[] = "Velmora, from the Oktalyzer format description";

enum {
    MAX_SAMPLES = 64,
    MAX_PATTERNS = 128,
    ORDERS = 128,
    SAMPLE_BYTES = 32,
    NOTES = 36,
    INTREQ_AUDIO = 0x0080,
};

#define INTREQR (*(volatile u16 *)0xDFF01E)
#define INTREQ (*(volatile u16 *)0xDFF09C)

static const u16 periods[NOTES] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

struct sample {
    const s8 *start;
    u32 length;      /* bytes */
    u32 loop_start;  /* bytes */
    u32 loop_length; /* bytes, 0: none */
    u8 volume;
    u8 eight_bit; /* halved in a mix */
};

static struct {
    const u8 *data;
    unsigned voice_count;
    u8 paired[4];
    u8 voice_channel[8];
    unsigned sample_count, pattern_count, length, speed;
    const u8 *orders;
    const u8 *patterns[MAX_PATTERNS]; /* each: its row count, then the rows */
    struct sample samples[MAX_SAMPLES];
} song;

struct voice {
    const struct sample *sample;
    int note;   /* 1-36, 0: none yet */
    u16 period;
    s16 volume;
    u8 effect, parameter;
    struct mix_voice mix; /* a mixed voice */
    u8 released;
    /* A Paula voice: its loop to queue next tick, or its released tail. */
    u8 loop_pending, release_pending;
};

static struct voice voices[8];
static u16 tick, row;
static unsigned position, start_mask;
static int next; /* the position after this row, or -1 */
static struct mix_channel mix_channels[4];
static mix_volumes volume_table;

static int tag_is(const u8 *p, const char *tag)
{
    for (int i = 0; i < 4; i++)
        if (p[i] != (u8)tag[i])
            return 0;
    return 1;
}

static void set_voices(const u8 *cmod)
{
    song.voice_count = 0;
    for (unsigned channel = 0; channel < 4; channel++) {
        song.paired[channel] = read_word(cmod + 2 * channel) != 0;
        for (unsigned n = 0; n <= song.paired[channel]; n++)
            song.voice_channel[song.voice_count++] = (u8)channel;
    }
}

static void set_samples(const u8 *samp, u32 length)
{
    song.sample_count = length / SAMPLE_BYTES > MAX_SAMPLES ? MAX_SAMPLES : length / SAMPLE_BYTES;
    for (unsigned i = 0; i < song.sample_count; i++) {
        const u8 *h = samp + i * SAMPLE_BYTES;
        struct sample *s = &song.samples[i];
        s->length = read_long(h + 20);
        s->loop_start = 2u * read_word(h + 24);
        s->loop_length = 2u * read_word(h + 26);
        s->volume = h[29] > 64 ? 64 : h[29];
        s->eight_bit = read_word(h + 30) == 1;
        s->start = 0;
    }
}

/* The next sample with data takes a sample body; cut to what both say. */
static void set_sample_body(unsigned *next_sample, const u8 *body, u32 length)
{
    while (*next_sample < song.sample_count && song.samples[*next_sample].length == 0)
        (*next_sample)++;
    if (*next_sample >= song.sample_count)
        return;
    struct sample *s = &song.samples[(*next_sample)++];
    s->start = (const s8 *)body;
    if (s->length > length)
        s->length = length;
    s->length &= ~1u;
    if (s->loop_length <= 2 || s->loop_start + s->loop_length > s->length)
        s->loop_length = 0;
}

/* Nonzero when the module holds together: every chunk inside the file, the
   song's chunks present, each pattern as long as its rows and the order
   list naming patterns it has. */
int player_layout(const u8 *data, u32 size)
{
    if (size < 16 || !tag_is(data, "OKTA") || !tag_is(data + 4, "SONG"))
        return 0;
    memset(&song, 0, sizeof song);
    song.data = data;
    unsigned next_sample = 0, found = 0;
    for (u32 at = 8; at + 8 <= size;) {
        const u8 *chunk = data + at;
        const u32 length = read_long(chunk + 4);
        if (length > size - at - 8)
            return 0;
        const u8 *body = chunk + 8;
        if (tag_is(chunk, "CMOD") && length >= 8) {
            set_voices(body);
            found |= 1;
        } else if (tag_is(chunk, "SAMP")) {
            set_samples(body, length);
            found |= 2;
        } else if (tag_is(chunk, "SPEE") && length >= 2) {
            song.speed = read_word(body);
            found |= 4;
        } else if (tag_is(chunk, "PLEN") && length >= 2) {
            song.length = read_word(body);
            found |= 8;
        } else if (tag_is(chunk, "PATT") && length >= ORDERS) {
            song.orders = body;
            found |= 16;
        } else if (tag_is(chunk, "PBOD") && length >= 2 && song.pattern_count < MAX_PATTERNS) {
            if (!(found & 1) || length - 2 < (u32)read_word(body) * song.voice_count * 4 || !read_word(body))
                return 0;
            song.patterns[song.pattern_count++] = body;
        } else if (tag_is(chunk, "SBOD")) {
            set_sample_body(&next_sample, body, length);
        }
        at += 8 + length;
    }
    if (found != 31 || song.length == 0 || song.length > ORDERS || song.speed == 0)
        return 0;
    for (unsigned i = 0; i < song.length; i++)
        if (song.orders[i] >= song.pattern_count)
            return 0;
    return 1;
}

static s32 init_sound(void)
{
    memset(voices, 0, sizeof voices);
    silence_channels();
    fill_mix_volumes(volume_table, 6);
    tick = row = position = start_mask = 0;
    next = -1;
    for (unsigned channel = 0; channel < 4; channel++)
        if (song.paired[channel])
            start_mix_channel(&mix_channels[channel], channel);
    return 0;
}

static s32 end_sound(void)
{
    silence_channels();
    return 0;
}

static int clamp_note(int note)
{
    return note < 1 ? 1 : note > NOTES ? NOTES : note;
}

static int is_mixed(unsigned voice)
{
    return song.paired[song.voice_channel[voice]];
}

static void start_voice(struct voice *v, unsigned index)
{
    const struct sample *s = v->sample;
    v->released = 0;
    if (is_mixed(index)) {
        struct mix_voice *m = &v->mix;
        m->base = s->start;
        m->fraction = 0;
        m->end = s->start + (s->loop_length ? s->loop_start + s->loop_length : s->length);
        m->loop = s->loop_length ? s->start + s->loop_start : 0;
        m->loop_end = m->end;
        m->playing = s->start && s->length;
        return;
    }
    const unsigned channel = song.voice_channel[index];
    struct audio_channel *ch = &AUDIO[channel];
    DMACON = (u16)(1u << channel);
    v->release_pending = 0;
    if (!s->start || s->length < 2)
        return;
    ch->location = s->start;
    ch->length = (u16)(s->length / 2);
    ch->period = v->period;
    start_mask |= 1u << channel;
    v->loop_pending = 1;
}

/* R: a looped sample plays on past its loop to its end. */
static void release(struct voice *v, unsigned index)
{
    const struct sample *s = v->sample;
    if (!s || !s->loop_length || v->released)
        return;
    v->released = 1;
    if (is_mixed(index)) {
        v->mix.end = s->start + s->length;
        v->mix.loop = 0;
        return;
    }
    const unsigned channel = song.voice_channel[index];
    const u32 tail = s->loop_start + s->loop_length;
    INTREQ = (u16)(INTREQ_AUDIO << channel);
    if (tail + 2 <= s->length) {
        AUDIO[channel].location = s->start + tail;
        AUDIO[channel].length = (u16)((s->length - tail) / 2);
    } else {
        AUDIO[channel].location = &silent_word;
        AUDIO[channel].length = 1;
    }
    v->loop_pending = 0;
    v->release_pending = 1;
}

static void set_note(struct voice *v, int note)
{
    v->note = clamp_note(note);
    v->period = periods[v->note - 1];
}

static void play_cell(struct voice *v, unsigned index, const u8 *cell)
{
    v->effect = cell[2];
    v->parameter = cell[3];
    if (cell[0] && cell[1] < song.sample_count) {
        v->sample = &song.samples[cell[1]];
        v->volume = v->sample->volume;
        set_note(v, cell[0]);
        start_voice(v, index);
    }
    const u8 x = v->parameter;
    switch (v->effect) {
    case 15: /* F: the filter */
        set_filter(x != 0);
        break;
    case 17: /* H: notes up once */
        if (v->note)
            set_note(v, v->note + x);
        break;
    case 21: /* L: notes down once */
        if (v->note)
            set_note(v, v->note - x);
        break;
    case 25: /* P: a position */
        next = x;
        break;
    case 27: /* R */
        release(v, index);
        break;
    case 28: /* S: ticks a row */
        if (x)
            song.speed = x;
        break;
    case 31: /* V: a volume, or once a fine step down (61-70) or up (71-80) */
        if (x <= 0x40)
            v->volume = x;
        else if (x > 0x60 && x <= 0x70)
            v->volume = v->volume - (x - 0x60) < 0 ? 0 : v->volume - (x - 0x60);
        else if (x > 0x70 && x <= 0x80)
            v->volume = v->volume + (x - 0x70) > 64 ? 64 : v->volume + (x - 0x70);
        break;
    default:
        break;
    }
}

/* Arpeggios A (down, the note, up), B (the note, up, the note, down) and
   C (up, up, the note): x notes down, y up. */
static void arpeggio(struct voice *v)
{
    const int down = v->parameter >> 4, up = v->parameter & 0x0F;
    int offset = 0;
    if (v->effect == 10) {
        const unsigned phase = tick % 3;
        offset = phase == 0 ? -down : phase == 2 ? up : 0;
    } else if (v->effect == 11) {
        const unsigned phase = tick % 4;
        offset = phase == 1 ? up : phase == 3 ? -down : 0;
    } else {
        offset = tick % 3 == 2 ? 0 : up;
    }
    v->period = periods[clamp_note(v->note + offset) - 1];
}

/* The effects of every tick, the row's first too. */
static void play_effect(struct voice *v)
{
    const u8 x = v->parameter;
    switch (v->effect) {
    case 1: /* the period down */
        v->period = clamp_period((s32)v->period - x);
        break;
    case 2:
        v->period = clamp_period((s32)v->period + x);
        break;
    case 10:
    case 11:
    case 12:
        if (v->note)
            arpeggio(v);
        break;
    case 13: /* D: notes down a tick */
        if (v->note)
            set_note(v, v->note - x);
        break;
    case 30: /* U: notes up a tick */
        if (v->note)
            set_note(v, v->note + x);
        break;
    case 31: /* V 41-50 slides down, 51-60 up */
        if (x > 0x40 && x <= 0x50)
            v->volume = v->volume - (x - 0x40) < 0 ? 0 : v->volume - (x - 0x40);
        else if (x > 0x50 && x <= 0x60)
            v->volume = v->volume + (x - 0x50) > 64 ? 64 : v->volume + (x - 0x50);
        break;
    default:
        break;
    }
}

static void move_to(unsigned target)
{
    position = next_position(position, target, song.length);
    row = 0;
}

static void play_row(void)
{
    const u8 *pattern = song.patterns[song.orders[position]];
    if (next >= 0)
        move_to((unsigned)next);
    else if (row == read_word(pattern))
        move_to(position + 1);
    next = -1;
    pattern = song.patterns[song.orders[position]];
    const u8 *cells = pattern + 2 + (u16)(row * song.voice_count) * 4u;
    for (unsigned index = 0; index < song.voice_count; index++)
        play_cell(&voices[index], index, cells + 4 * index);
    row++;
}

/* When Paula has taken the channel's queued buffer, its two voices mixed
   into the one after it. */
static void mix_channel(unsigned channel, struct voice *first)
{
    s8 *out = next_mix_buffer(&mix_channels[channel], channel);
    if (!out)
        return;
    for (unsigned n = 0; n < 2; n++) {
        struct voice *v = first + n;
        if (!v->sample)
            continue;
        if (v->period)
            set_mix_period(&v->mix, v->period);
        mix_voice(&v->mix, volume_table[v->sample->eight_bit ? v->volume >> 1 : v->volume], out);
    }
}

/* A Paula voice: its loop (or silence) queued after its start, silence
   after a released tail. */
static void queue_paula_voice(struct voice *v, unsigned channel)
{
    struct audio_channel *ch = &AUDIO[channel];
    if (v->loop_pending) {
        v->loop_pending = 0;
        const struct sample *s = v->sample;
        ch->location = s->loop_length ? s->start + s->loop_start : (const s8 *)&silent_word;
        ch->length = (u16)(s->loop_length ? s->loop_length / 2 : 1);
    } else if (v->release_pending && (INTREQR & (INTREQ_AUDIO << channel))) {
        v->release_pending = 0;
        ch->location = &silent_word;
        ch->length = 1;
    }
}

static s32 interrupt(void)
{
    for (unsigned index = 0; index < song.voice_count; index++)
        if (!is_mixed(index))
            queue_paula_voice(&voices[index], song.voice_channel[index]);
    if (tick == 0)
        play_row();
    for (unsigned index = 0; index < song.voice_count; index++)
        play_effect(&voices[index]);
    for (unsigned index = 0; index < song.voice_count; index++) {
        const unsigned channel = song.voice_channel[index];
        if (is_mixed(index)) {
            mix_channel(channel, &voices[index]);
            index++;
        } else {
            AUDIO[channel].period = voices[index].period;
            AUDIO[channel].volume = (u16)voices[index].volume;
        }
    }
    if (start_mask)
        DMACON = (u16)(DMA_SET | DMA_MASTER | start_mask);
    start_mask = 0;
    if (++tick >= song.speed)
        tick = 0;
    return 0;
}

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, end_sound, interrupt),
    {0, 0},
};
