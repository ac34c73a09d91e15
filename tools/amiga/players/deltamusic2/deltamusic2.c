/* A Delta Music 2 player, written from the format description: a track
   of blocks for each voice, sample instruments and synth ones that step
   through a table of waveforms (waveform 0 noise, made anew every tick),
   volume and vibrato tables, pitch bends and arpeggio tables. Every offset
   in the file is checked; what lies outside it reads as empty. */
#include "player.h"

static const char name[] = "Delta Music 2 (Velmora)";
static const char creator[] = "Velmora, from the Delta Music 2 format description";

enum {
    SPEED = 0xBBB,
    SIGNATURE = 0xBC6,
    ARPEGGIOS = 0xBCA,
    TRACK_HEADS = 0xFCA,
    TRACKS = 0xFDA,
    ROW_BYTES = 4,
    BLOCK_BYTES = 64,
    INSTRUMENTS = 128,
    INSTRUMENT_BYTES = 88,
    WAVEFORM_BYTES = 256,
    NOISE_BYTES = 64,
    SLOTS = 8,
    TABLE_ENTRIES = 48,
    STAGES = 5,
    LAST_NOTE = 84,
    SHORTEST_PERIOD = 113,
    LONGEST_PERIOD = 6848,
};

/* Instrument fields. */
enum {
    LENGTH = 0,
    LOOP_START = 2,
    LOOP_LENGTH = 4,
    VOLUMES = 6,
    VIBRATOS = 21,
    BEND = 36,
    KIND = 38,
    SLOT = 39, /* a synth's table speed */
    TABLE = 40,
};

static const u16 periods[LAST_NOTE + 1] = {
    0,    6848, 6464, 6096, 5760, 5424, 5120, 4832, 4560, 4304, 4064, 3840, 3616, 3424, 3232, 3048, 2880,
    2712, 2560, 2416, 2280, 2152, 2032, 1920, 1808, 1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076,
    1016, 960,  904,  856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480,  452,  428,  404,
    381,  360,  339,  320,  302,  285,  269,  254,  240,  226,  214,  202,  190,  180,  170,  160,  151,
    143,  135,  127,  120,  113,  113,  113,  113,  113,  113,  113,  113,  113,  113,  113,  113,  113,
};

static struct {
    u8* data;
    u32 size;
    u32 track[4], track_entries[4], loop_entry[4];
    u32 blocks, block_bytes;
    u32 instruments, instrument_bytes, offsets;
    unsigned instrument_count;
    u32 waveforms, waveform_bytes;
    u32 slots, samples;
} song;

struct voice {
    u32 entry;
    unsigned row;
    u32 block;
    s8 transpose;
    int instrument; /* -1: none */
    u8 note;
    u16 period, final_period;
    s16 vibrato_offset, bend;
    u8 portamento;
    s16 volume; /* 0..255 */
    u8 volume_stage, volume_sustain;
    u8 vibrato_stage, vibrato_sustain, vibrato_delay, vibrato_down;
    u8 max_volume, arpeggio, arpeggio_position;
    u8 table_position, table_delay, retrigger;
    u8 wrapped;
};

static struct voice voices[4];
static int speed, tick_counter;
static u8 global_volume;
static u32 noise;

/* A length-prefixed part at *at: its start and length, *at past it. */
static int take_part(const u8* data, u32 size, u32* at, unsigned prefix, u32* start, u32* length)
{
    if (*at > size || prefix > size - *at)
        return 0;
    *length = prefix == 4 ? read_long(data + *at) : read_word(data + *at);
    *at += prefix;
    if (*length > size - *at)
        return 0;
    *start = *at;
    *at += *length;
    return 1;
}

/* Nonzero when the module's parts lie in it; the player's view of it set. */
int player_layout(const u8* data, u32 size)
{
    if (size < TRACKS || read_long(data + SIGNATURE) != 0x2E464E4C) /* .FNL */
        return 0;
    u32 at = TRACKS;
    for (unsigned v = 0; v < 4; v++) {
        u32 length = read_word(data + TRACK_HEADS + 4 * v + 2);
        if (length > size - at)
            return 0;
        song.track[v] = at;
        song.track_entries[v] = length / 2;
        song.loop_entry[v] = read_word(data + TRACK_HEADS + 4 * v) / 2;
        if (song.loop_entry[v] >= song.track_entries[v])
            song.loop_entry[v] = 0;
        at += length;
    }
    if (!take_part(data, size, &at, 4, &song.blocks, &song.block_bytes))
        return 0;
    song.offsets = at;
    at += 2 * (INSTRUMENTS - 1);
    if (!take_part(data, size, &at, 2, &song.instruments, &song.instrument_bytes) ||
        !take_part(data, size, &at, 4, &song.waveforms, &song.waveform_bytes))
        return 0;
    at += 64;
    if (at > size || 4 * SLOTS > size - at)
        return 0;
    song.slots = at;
    song.samples = at + 4 * SLOTS;
    song.instrument_count = 1;
    while (song.instrument_count < INSTRUMENTS &&
           read_word(data + song.offsets + 2 * (song.instrument_count - 1)) < song.instrument_bytes)
        song.instrument_count++;
    song.data = (u8*)data;
    song.size = size;
    return 1;
}

/* Byte `field` of an instrument; 0 outside the instruments. */
static u8 instrument_byte(int instrument, unsigned field)
{
    u32 offset = instrument ? read_word(song.data + song.offsets + 2 * (instrument - 1)) : 0;
    offset += field;
    return offset < song.instrument_bytes ? song.data[song.instruments + offset] : 0;
}

static u16 instrument_word(int instrument, unsigned field)
{
    return (u16)(instrument_byte(instrument, field) << 8 | instrument_byte(instrument, field + 1));
}

static const u8* stage(const struct voice* v, unsigned table, unsigned number)
{
    static u8 fields[3];
    for (unsigned f = 0; f < 3; f++)
        fields[f] = instrument_byte(v->instrument, table + 3 * number + f);
    return fields;
}

static u16 note_period(int note)
{
    return periods[note < 0 ? 0 : note > LAST_NOTE ? LAST_NOTE : note];
}

/* `words` from a file offset, silent_sound when they pass its end. */
static struct paula_sound sound_at(u32 offset, u32 words)
{
    struct paula_sound s = {(const s8*)song.data + offset, (u16)words};
    return words && offset <= song.size && 2 * words <= song.size - offset ? s : silent_sound;
}

static struct paula_sound waveform(const struct voice* v, u8 number)
{
    u32 offset = (u32)number * WAVEFORM_BYTES;
    u32 words = instrument_word(v->instrument, LENGTH);
    if (offset + 2 * words > song.waveform_bytes)
        return silent_sound;
    return sound_at(song.waveforms + offset, words);
}

static void start_sample(const struct voice* v, unsigned channel)
{
    u32 slot = song.slots + 4 * (instrument_byte(v->instrument, SLOT) & 7u);
    u32 offset = song.samples + read_long(song.data + slot);
    u32 words = instrument_word(v->instrument, LENGTH);
    u32 loop_start = instrument_word(v->instrument, LOOP_START) & ~1u;
    u32 loop_words = instrument_word(v->instrument, LOOP_LENGTH);
    if (offset < song.samples)
        words = 0;
    if (loop_start + 2 * loop_words > 2 * words)
        loop_words = loop_start < 2 * words ? words - loop_start / 2 : 0;
    struct paula_sound whole = sound_at(offset, words);
    restart_channel(channel, whole, loop_words > 1 && whole.start != silent_sound.start ?
                                       sound_at(offset + loop_start, loop_words) : silent_sound);
}

static void set_effect(struct voice* v, u8 effect, u8 argument)
{
    switch (effect) {
    case 1:
        speed = argument & 15;
        break;
    case 2:
        set_filter(argument != 0);
        break;
    case 3:
        v->bend = (s16)-argument;
        break;
    case 4:
        v->bend = argument;
        break;
    case 5:
        v->portamento = argument;
        break;
    case 6:
        v->max_volume = argument & 63;
        break;
    case 7:
        global_volume = argument & 63;
        break;
    case 8:
        v->arpeggio = argument & 63;
        break;
    }
}

static void start_note(struct voice* v, unsigned channel, u8 note, u8 instrument)
{
    v->note = note;
    v->period = note_period(note + v->transpose);
    if (instrument < song.instrument_count)
        v->instrument = instrument;
    if (v->instrument < 0)
        return;
    v->table_delay = v->table_position = 0;
    v->volume = 0;
    v->volume_stage = v->volume_sustain = 0;
    v->arpeggio_position = 0;
    v->vibrato_down = 0;
    v->vibrato_offset = 0;
    v->vibrato_stage = 0;
    v->vibrato_delay = stage(v, VIBRATOS, 0)[1];
    v->vibrato_sustain = stage(v, VIBRATOS, 0)[2];
    v->retrigger = instrument_byte(v->instrument, KIND) != 0xFF;
    if (!v->retrigger)
        start_sample(v, channel);
}

static void mark_wrapped(unsigned channel)
{
    voices[channel].wrapped = 1;
    for (unsigned c = 0; c < 4; c++)
        if (!voices[c].wrapped)
            return;
    for (unsigned c = 0; c < 4; c++)
        voices[c].wrapped = !song.track_entries[c];
    song_end();
}

static void play_row(struct voice* v, unsigned channel)
{
    if (v->row == 0) {
        if (v->entry >= song.track_entries[channel]) {
            v->entry = song.loop_entry[channel];
            mark_wrapped(channel);
        }
        const u8* e = song.data + song.track[channel] + 2 * v->entry++;
        v->block = (u32)e[0] * BLOCK_BYTES;
        v->transpose = (s8)e[1];
    }
    u32 at = v->block + ROW_BYTES * v->row;
    v->row = (v->row + 1) & 15;
    if (at + ROW_BYTES > song.block_bytes)
        return;
    const u8* r = song.data + song.blocks + at;
    if (r[0])
        start_note(v, channel, r[0], r[1]);
    set_effect(v, r[2], r[3]);
}

static void run_synth_table(struct voice* v, unsigned channel)
{
    if (instrument_byte(v->instrument, KIND) == 0xFF)
        return;
    if (v->table_delay) {
        v->table_delay--;
        return;
    }
    v->table_delay = instrument_byte(v->instrument, SLOT);
    u8 entry = instrument_byte(v->instrument, TABLE + v->table_position);
    if (entry == 0xFF) {
        v->table_position = instrument_byte(v->instrument, TABLE + v->table_position + 1);
        entry = v->table_position < TABLE_ENTRIES ? instrument_byte(v->instrument, TABLE + v->table_position) : 0xFF;
        if (entry == 0xFF)
            return;
    }
    struct paula_sound wave = waveform(v, entry);
    if (v->retrigger)
        restart_channel(channel, wave, wave);
    else
        queue_sound(channel, wave);
    v->retrigger = 0;
    if (++v->table_position >= TABLE_ENTRIES)
        v->table_position = 0;
}

static void run_vibrato(struct voice* v)
{
    const u8* s = stage(v, VIBRATOS, v->vibrato_stage);
    v->vibrato_offset = (s16)(v->vibrato_down ? v->vibrato_offset - s[0] : v->vibrato_offset + s[0]);
    if (v->vibrato_delay)
        v->vibrato_delay--;
    if (!v->vibrato_delay) {
        v->vibrato_delay = s[1];
        v->vibrato_down ^= 1;
    }
    if (v->vibrato_sustain) {
        v->vibrato_sustain--;
        return;
    }
    if (v->vibrato_stage < STAGES - 1)
        v->vibrato_stage++;
    v->vibrato_sustain = stage(v, VIBRATOS, v->vibrato_stage)[2];
}

static void run_volume(struct voice* v)
{
    if (v->volume_sustain) {
        v->volume_sustain--;
        return;
    }
    const u8* s = stage(v, VOLUMES, v->volume_stage);
    u8 level = s[1], sustain = s[2];
    if (v->volume < level)
        v->volume = (s16)(v->volume + s[0] > level ? level : v->volume + s[0]);
    else
        v->volume = (s16)(v->volume - s[0] < level ? level : v->volume - s[0]);
    if (v->volume != level)
        return;
    if (v->volume_stage < STAGES - 1)
        v->volume_stage++;
    v->volume_sustain = sustain;
}

static void run_pitch(struct voice* v)
{
    if (v->portamento) {
        if (v->final_period < v->period)
            v->final_period = v->final_period + v->portamento > v->period ? v->period
                                                                          : v->final_period + v->portamento;
        else
            v->final_period = v->final_period - v->portamento < v->period ? v->period
                                                                          : v->final_period - v->portamento;
    }
    const s8* table = (const s8*)song.data + ARPEGGIOS + 16 * v->arpeggio;
    s8 value = table[v->arpeggio_position];
    if (v->arpeggio_position && value == -128) {
        v->arpeggio_position = 0;
        value = table[0];
    }
    v->arpeggio_position = (v->arpeggio_position + 1) & 15;
    if (!v->portamento)
        v->final_period = note_period(v->note + v->transpose + value);
}

static void play_voice(struct voice* v, unsigned channel)
{
    if (v->instrument < 0)
        return;
    run_synth_table(v, channel);
    run_vibrato(v);
    run_volume(v);
    run_pitch(v);
    v->vibrato_offset = (s16)(v->vibrato_offset - ((s16)instrument_word(v->instrument, BEND) - v->bend));
    s32 period = v->final_period + v->vibrato_offset;
    if (period < SHORTEST_PERIOD)
        period = SHORTEST_PERIOD;
    if (period > LONGEST_PERIOD)
        period = LONGEST_PERIOD;
    u8 volume = (u8)((v->volume >> 2) & 63);
    if (volume > v->max_volume)
        volume = v->max_volume;
    if (volume > global_volume)
        volume = global_volume;
    AUDIO[channel].period = (u16)period;
    AUDIO[channel].volume = volume;
}

/* Waveform 0's first bytes, noise made anew every tick. */
static void make_noise(void)
{
    if (song.waveform_bytes < NOISE_BYTES)
        return;
    u8* to = song.data + song.waveforms;
    for (unsigned n = 0; n < NOISE_BYTES / 4; n++) {
        noise = (noise << 7 | noise >> 25) + 0x6ECA756DUL;
        noise ^= 0x9E59A92BUL;
        for (unsigned b = 0; b < 4; b++)
            *to++ = (u8)(noise >> (24 - 8 * b));
    }
}

static s32 init_sound(void)
{
    silence_channels();
    memset(voices, 0, sizeof voices);
    speed = (s8)song.data[SPEED] < 0 ? 0 : song.data[SPEED];
    tick_counter = 1;
    global_volume = 63;
    noise = 0;
    for (unsigned channel = 0; channel < 4; channel++) {
        voices[channel].instrument = -1;
        voices[channel].max_volume = 63;
        voices[channel].wrapped = !song.track_entries[channel];
    }
    return 0;
}

static s32 end_sound(void)
{
    silence_channels();
    return 0;
}

static s32 interrupt(void)
{
    make_noise();
    if (--tick_counter < 0)
        tick_counter = speed;
    for (unsigned channel = 0; channel < 4; channel++) {
        struct voice* v = &voices[channel];
        if (!song.track_entries[channel])
            continue;
        if (tick_counter == 0)
            play_row(v, channel);
        play_voice(v, channel);
    }
    start_channels();
    return 0;
}

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, end_sound, interrupt),
    {0, 0},
};
