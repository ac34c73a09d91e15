/* A SidMon 2 player, written from the format description: packed tracks,
   instruments of wave, arpeggio and vibrato lists, a pitch bend and an
   ADSR envelope, and the negation that inverts sample bytes as they play
   (on a copy of the samples, laid anew at every start). Every offset in
   the file is checked; lists and tracks read as empty outside it. */
#include "player.h"

static const char name[] = "SidMon 2 (Velmora)";
static const char creator[] = "Velmora, from the SidMon 2 format description";

enum {
    HEADER = 0x3A,
    INSTRUMENT_BYTES = 32,
    LIST_BYTES = 16,
    SAMPLE_INFO_BYTES = 64,
    MAX_SAMPLES = 128,
    ROWS = 64,
    LAST_NOTE = 72,
    SHORTEST_PERIOD = 95,
    LONGEST_PERIOD = 5760,
};

/* The blocks after the header, in their order in the file. */
enum {
    ID,
    SONG_LENGTH,
    POSITIONS,
    NOTE_TRANSPOSES,
    INSTRUMENT_TRANSPOSES,
    INSTRUMENTS,
    WAVE_LISTS,
    ARPEGGIOS,
    VIBRATOS,
    SAMPLE_INFO,
    TRACK_TABLE,
    TRACK_DATA,
    BLOCKS,
};

/* Instrument fields. */
enum {
    WAVE_LIST,
    ARPEGGIO = 4,
    VIBRATO = 8,
    BEND_SPEED = 12,
    BEND_DELAY,
    ATTACK_MAX = 16,
    ATTACK_SPEED,
    DECAY_MIN,
    DECAY_SPEED,
    SUSTAIN_TIME,
    RELEASE_MIN,
    RELEASE_SPEED,
};
/* A list's fields follow its number in the instrument: length, speed, delay. */
enum { LIST_NUMBER, LIST_LENGTH, LIST_SPEED, LIST_DELAY };

enum { ATTACK, DECAY, SUSTAIN, RELEASE, DONE };

static const u16 periods[LAST_NOTE + 1] = {
    0,    5760, 5424, 5120, 4832, 4560, 4304, 4064, 3840, 3616, 3424, 3232, 3048,
    2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1808, 1712, 1616, 1524,
    1440, 1356, 1280, 1208, 1140, 1076, 1016, 960,  904,  856,  808,  762,
    720,  678,  640,  604,  570,  538,  508,  480,  453,  428,  404,  381,
    360,  339,  320,  302,  285,  269,  254,  240,  226,  214,  202,  190,
    180,  170,  160,  151,  143,  135,  127,  120,  113,  107,  101,  95,
};

struct sample {
    struct paula_sound whole, loop;
    u32 offset, bytes; /* in the sample data */
    /* Negation: bytes [first, first + span) of the sample, one a step. */
    u32 first, span;
    u16 reload, mode, counter;
    s16 step;
    s32 position;
};

static struct {
    const u8* data;
    u32 size;
    u32 block[BLOCKS], length[BLOCKS];
    unsigned positions, instruments, samples, tracks;
    u32 sample_data, sample_bytes;
} song;

static struct sample samples[MAX_SAMPLES];
static s8* sample_copy; /* what the voices play and the negation changes */

struct row {
    u8 note, instrument, effect, param;
};

struct voice {
    u32 track;
    u8 empty_rows;
    s8 note_transpose, instrument_transpose;
    unsigned instrument;
    int sample; /* -1: none */
    u8 note;
    s32 period;
    s16 bend;
    u8 bend_counter;
    s16 volume; /* 0..255 */
    u8 envelope, sustain_counter;
    s16 list_counter[3]; /* wave list, arpeggio, vibrato */
    u8 list_position[3];
    u8 effect, param, effect_tick;
    u16 slide_target;
    u8 slide_speed;
};

static struct voice voices[4];
static int speed, tick_counter;
static unsigned position, row, pattern_length;

/* Nonzero when the module's blocks, tracks and samples lie in it; the
   player's view of it set. */
int player_layout(const u8* data, u32 size)
{
    static const char id[] = "SIDMON II - THE MIDI VERSION";
    if (size < HEADER + sizeof id - 1)
        return 0;
    for (unsigned i = 0; i < sizeof id - 1; i++)
        if (data[HEADER + i] != (u8)id[i])
            return 0;
    u32 at = HEADER;
    for (unsigned b = 0; b < BLOCKS; b++) {
        u32 length = read_long(data + 6 + 4 * b);
        if (length > size - at)
            return 0;
        song.block[b] = at;
        song.length[b] = length;
        at += length;
    }
    song.positions = data[2] + 1u;
    if (song.length[POSITIONS] < 4 * song.positions || song.length[NOTE_TRANSPOSES] < 4 * song.positions ||
        song.length[INSTRUMENT_TRANSPOSES] < 4 * song.positions)
        return 0;
    song.instruments = song.length[INSTRUMENTS] / INSTRUMENT_BYTES;
    song.samples = song.length[SAMPLE_INFO] / SAMPLE_INFO_BYTES;
    song.tracks = song.length[TRACK_TABLE] / 2;
    if (!song.instruments || song.samples > MAX_SAMPLES || !song.tracks)
        return 0;
    for (unsigned t = 0; t < song.tracks; t++)
        if (read_word(data + song.block[TRACK_TABLE] + 2 * t) > song.length[TRACK_DATA])
            return 0;
    for (unsigned p = 0; p < 4 * song.positions; p++)
        if (data[song.block[POSITIONS] + p] >= song.tracks)
            return 0;
    song.sample_data = at + (at & 1);
    song.sample_bytes = 0;
    for (unsigned s = 0; s < song.samples; s++)
        song.sample_bytes += 2 * (u32)read_word(data + song.block[SAMPLE_INFO] + SAMPLE_INFO_BYTES * s + 4);
    if (song.sample_data > size || song.sample_bytes > size - song.sample_data)
        return 0;
    song.data = data;
    song.size = size;
    return 1;
}

static struct paula_sound sound_at(u32 offset, u32 words)
{
    struct paula_sound s = {sample_copy + offset, (u16)words};
    return words ? s : silent_sound;
}

/* The samples' places in the copy and their negation as the file sets it. */
static void lay_out_samples(void)
{
    u32 offset = 0;
    for (unsigned n = 0; n < song.samples; n++) {
        const u8* h = song.data + song.block[SAMPLE_INFO] + SAMPLE_INFO_BYTES * n;
        struct sample* s = &samples[n];
        u32 words = read_word(h + 4), loop_start = read_word(h + 6), loop_words = read_word(h + 8);
        s->offset = offset;
        s->bytes = 2 * words;
        s->whole = sound_at(offset, words);
        if (loop_start + loop_words > words)
            loop_words = loop_start < words ? words - loop_start : 0;
        s->loop = loop_words > 1 ? sound_at(offset + 2 * loop_start, loop_words) : silent_sound;
        s->first = 2 * (u32)read_word(h + 10);
        s->span = 2 * (u32)read_word(h + 12);
        if (s->first > s->bytes)
            s->first = s->bytes;
        if (s->span > s->bytes - s->first)
            s->span = s->bytes - s->first;
        s->reload = read_word(h + 14);
        s->mode = read_word(h + 16);
        s->step = (s16)read_word(h + 18);
        s->position = (s32)read_long(h + 20);
        s->counter = read_word(h + 24);
        offset += s->bytes;
    }
}

static const u8* instrument_of(const struct voice* v)
{
    return song.data + song.block[INSTRUMENTS] + INSTRUMENT_BYTES * v->instrument;
}

/* Entry `index` of list `number` of a block; 0 outside it. */
static s8 list_entry(unsigned block, unsigned number, unsigned index)
{
    if (index >= LIST_BYTES || number >= song.length[block] / LIST_BYTES)
        return 0;
    return (s8)song.data[song.block[block] + LIST_BYTES * number + index];
}

static int wave_entry(const u8* instrument, unsigned index)
{
    if (index >= LIST_BYTES || instrument[WAVE_LIST] >= song.length[WAVE_LISTS] / LIST_BYTES)
        return -1;
    int sample = (s8)song.data[song.block[WAVE_LISTS] + LIST_BYTES * instrument[WAVE_LIST] + index];
    return sample < (int)song.samples ? sample : -1;
}

static u16 note_period(int note)
{
    return periods[note < 0 ? 0 : note > LAST_NOTE ? LAST_NOTE : note];
}

static u8 track_byte(struct voice* v)
{
    u32 end = song.block[TRACK_DATA] + song.length[TRACK_DATA];
    return v->track < end ? song.data[v->track++] : 0;
}

/* Ends a row with a count of empty rows after it. */
static int rows_skipped(struct voice* v, u8 b)
{
    if (b < 0x80)
        return 0;
    v->empty_rows = (u8)~b;
    return 1;
}

static struct row read_row(struct voice* v)
{
    struct row r = {0, 0, 0, 0};
    if (v->empty_rows) {
        v->empty_rows--;
        return r;
    }
    u8 b = track_byte(v);
    if (rows_skipped(v, b))
        return r;
    if (b == 0 || b >= 0x70) {
        r.effect = b ? b : track_byte(v);
        r.param = track_byte(v);
        return r;
    }
    r.note = b;
    b = track_byte(v);
    if (rows_skipped(v, b))
        return r;
    if (b < 0x70) {
        r.instrument = b;
        b = track_byte(v);
        if (rows_skipped(v, b))
            return r;
    }
    r.effect = b;
    r.param = track_byte(v);
    return r;
}

static void enter_position(void)
{
    for (unsigned channel = 0; channel < 4; channel++) {
        struct voice* v = &voices[channel];
        u32 entry = channel * song.positions + position;
        unsigned track = song.data[song.block[POSITIONS] + entry];
        v->track = song.block[TRACK_DATA] + read_word(song.data + song.block[TRACK_TABLE] + 2 * track);
        v->note_transpose = (s8)song.data[song.block[NOTE_TRANSPOSES] + entry];
        v->instrument_transpose = (s8)song.data[song.block[INSTRUMENT_TRANSPOSES] + entry];
        v->empty_rows = 0;
    }
}

static void start_note(struct voice* v, unsigned channel, const struct row* r)
{
    v->volume = 0;
    for (unsigned list = 0; list < 3; list++)
        v->list_counter[list] = v->list_position[list] = 0;
    v->bend_counter = 0;
    v->slide_speed = 0;
    v->envelope = ATTACK;
    v->sustain_counter = 0;
    if (r->instrument) {
        int instrument = r->instrument - 1 + v->instrument_transpose;
        if (instrument >= 0 && instrument < (int)song.instruments)
            v->instrument = (unsigned)instrument;
    }
    const u8* instrument = instrument_of(v);
    int sample = wave_entry(instrument, 0);
    if (sample >= 0)
        v->sample = sample;
    v->note = (u8)(r->note + v->note_transpose);
    v->period = note_period(v->note + list_entry(ARPEGGIOS, instrument[ARPEGGIO], 0));
    if (v->sample < 0)
        return;
    restart_channel(channel, samples[v->sample].whole, samples[v->sample].loop);
}

/* Effects that act once, on their row. */
static void start_effect(struct voice* v)
{
    u8 p = v->param;
    switch (v->effect) {
    case 0x75: {
        u8* instrument = (u8*)instrument_of(v);
        instrument[ATTACK_MAX] = instrument[ATTACK_SPEED] = p;
        break;
    }
    case 0x76:
        if (p)
            pattern_length = p;
        break;
    case 0x7C:
        v->volume = p > 63 ? 255 : 4 * p;
        break;
    case 0x7F:
        if (p & 15)
            speed = p & 15;
        break;
    default:
        if (v->effect && v->effect < 0x70 && p) {
            v->slide_target = note_period(v->effect);
            v->slide_speed = p;
        }
        break;
    }
}

static void play_rows(void)
{
    for (unsigned channel = 0; channel < 4; channel++) {
        struct voice* v = &voices[channel];
        struct row r = read_row(v);
        v->bend = 0;
        v->effect = r.effect;
        v->param = r.param;
        v->effect_tick = 0;
        if (r.note)
            start_note(v, channel, &r);
        start_effect(v);
    }
    if (++row < pattern_length)
        return;
    row = 0;
    if (++position >= song.positions) {
        position = 0;
        song_end();
    }
    enter_position();
}

/* Moves the volume towards a limit; whether it got there. */
static int volume_towards(struct voice* v, int step, int limit)
{
    v->volume = (s16)(v->volume + step);
    if ((step >= 0 && v->volume < limit) || (step < 0 && v->volume > limit))
        return 0;
    v->volume = (s16)limit;
    return 1;
}

static void run_envelope(struct voice* v)
{
    const u8* i = instrument_of(v);
    switch (v->envelope) {
    case ATTACK:
        if (volume_towards(v, i[ATTACK_SPEED], i[ATTACK_MAX]))
            v->envelope = DECAY;
        break;
    case DECAY:
        if (!i[DECAY_SPEED] || volume_towards(v, -i[DECAY_SPEED], i[DECAY_MIN]))
            v->envelope = SUSTAIN;
        break;
    case SUSTAIN:
        if (++v->sustain_counter >= i[SUSTAIN_TIME])
            v->envelope = RELEASE;
        break;
    case RELEASE:
        if (!i[RELEASE_SPEED] || volume_towards(v, -i[RELEASE_SPEED], i[RELEASE_MIN]))
            v->envelope = DONE;
        break;
    }
}

/* One of the instrument's lists: whether it stepped to a new entry. */
static int list_steps(struct voice* v, unsigned list, const u8* fields)
{
    if (!fields[LIST_LENGTH])
        return 0;
    if (v->list_counter[list] != fields[LIST_DELAY]) {
        v->list_counter[list]++;
        return 0;
    }
    v->list_counter[list] = (s16)(fields[LIST_DELAY] - fields[LIST_SPEED]);
    v->list_position[list] = v->list_position[list] == fields[LIST_LENGTH] ? 0 : v->list_position[list] + 1;
    return 1;
}

static void run_wave_list(struct voice* v, unsigned channel)
{
    const u8* i = instrument_of(v);
    if (!list_steps(v, 0, i + WAVE_LIST))
        return;
    int sample = wave_entry(i, v->list_position[0]);
    if (sample < 0)
        return;
    v->sample = sample;
    const struct sample* s = &samples[sample];
    queue_sound(channel, s->loop.start != silent_sound.start ? s->loop : s->whole);
}

static void run_row_effect(struct voice* v, int row_tick)
{
    if (row_tick)
        return;
    u8 p = v->param;
    switch (v->effect) {
    case 0x70: {
        unsigned step = ++v->effect_tick % 3;
        v->period = note_period(v->note + (step == 1 ? p >> 4 : step == 2 ? p & 15 : 0));
        break;
    }
    case 0x71:
        v->bend = (s16)-p;
        break;
    case 0x72:
        v->bend = p;
        break;
    case 0x73:
        if (v->envelope == DONE)
            volume_towards(v, 4 * p, 255);
        break;
    case 0x74:
        if (v->envelope == DONE)
            volume_towards(v, -4 * p, 0);
        break;
    }
}

static void run_lists(struct voice* v, unsigned channel, int row_tick)
{
    const u8* i = instrument_of(v);
    run_wave_list(v, channel);
    if (list_steps(v, 1, i + ARPEGGIO))
        v->period = note_period(v->note + list_entry(ARPEGGIOS, i[ARPEGGIO], v->list_position[1]));
    run_row_effect(v, row_tick);
    if (list_steps(v, 2, i + VIBRATO))
        v->period += list_entry(VIBRATOS, i[VIBRATO], v->list_position[2]);
    if (i[BEND_SPEED]) {
        if (v->bend_counter >= i[BEND_DELAY])
            v->bend = (s16)(v->bend + (s8)i[BEND_SPEED]);
        else
            v->bend_counter++;
    }
}

static void slide_note(struct voice* v)
{
    if (!v->slide_speed)
        return;
    if (v->period < v->slide_target) {
        v->period += v->slide_speed;
        if (v->period >= v->slide_target)
            v->slide_speed = 0;
    } else {
        v->period -= v->slide_speed;
        if (v->period <= v->slide_target)
            v->slide_speed = 0;
    }
    if (!v->slide_speed)
        v->period = v->slide_target;
}

static void play_voice(struct voice* v, unsigned channel, int row_tick)
{
    run_envelope(v);
    run_lists(v, channel, row_tick);
    slide_note(v);
    v->period += v->bend;
    if (v->period < SHORTEST_PERIOD)
        v->period = SHORTEST_PERIOD;
    if (v->period > LONGEST_PERIOD)
        v->period = LONGEST_PERIOD;
    AUDIO[channel].period = (u16)v->period;
    AUDIO[channel].volume = (u16)(v->volume >> 2);
}

static void negate(struct sample* s)
{
    if (s->counter) {
        s->counter = (s->counter - 1) & 31;
        return;
    }
    s->counter = s->reload;
    if (!s->mode || !s->span)
        return;
    if (s->position >= 0 && (u32)s->position < s->span)
        sample_copy[s->offset + s->first + (u32)s->position] ^= 0xFF;
    s->position += s->step;
    if (s->position < 0 && s->mode == 2) {
        s->position = (s32)s->span - 1;
    } else if (s->position > (s32)s->span - 1 && s->mode == 1) {
        s->position = 0;
    } else if (s->position < 0 || s->position > (s32)s->span - 1) {
        s->position -= s->step;
        s->step = (s16)-s->step;
    }
}

/* Each sample a voice plays, once. */
static void negate_samples(void)
{
    for (unsigned channel = 0; channel < 4; channel++) {
        int sample = voices[channel].sample;
        int first_user = sample >= 0;
        for (unsigned other = 0; other < channel && first_user; other++)
            first_user = voices[other].sample != sample;
        if (first_user)
            negate(&samples[sample]);
    }
}

/* The samples from the module into the player's copy, allocated at the
   first start (the module itself when memory is short). */
static void copy_samples(void)
{
    if (!sample_copy)
        sample_copy = allocate_chip(song.sample_bytes);
    if (sample_copy)
        memcpy(sample_copy, song.data + song.sample_data, song.sample_bytes);
    else
        sample_copy = (s8*)song.data + song.sample_data;
}

static s32 init_sound(void)
{
    silence_channels();
    copy_samples();
    lay_out_samples();
    memset(voices, 0, sizeof voices);
    position = row = 0;
    pattern_length = ROWS;
    speed = song.data[3];
    tick_counter = speed - 1;
    for (unsigned channel = 0; channel < 4; channel++) {
        voices[channel].sample = wave_entry(song.data + song.block[INSTRUMENTS], 0);
        voices[channel].envelope = DONE;
    }
    enter_position();
    return 0;
}

static s32 end_sound(void)
{
    silence_channels();
    return 0;
}

static s32 interrupt(void)
{
    int row_tick = ++tick_counter >= speed;
    if (row_tick) {
        tick_counter = 0;
        play_rows();
    }
    for (unsigned channel = 0; channel < 4; channel++)
        play_voice(&voices[channel], channel, row_tick);
    negate_samples();
    start_channels();
    return 0;
}

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, end_sound, interrupt),
    {0, 0},
};
