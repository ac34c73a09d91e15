/* A Future Composer player: 1.0-1.3 modules ("SMOD", the built-in
   waveforms) and 1.4 modules ("FC14", their own waveforms). Written from the
   format description. Every offset in the file is checked, and the
   modulation sequences read as "end" outside it. */
#include "player.h"
#include "periods.h"
#include "waveforms.h"

static const char name[] = "Future Composer (Velmora)";
static const char creator[] = "Velmora, from the Future Composer format description";

enum {
    SMOD_HEADER = 100,
    FC14_HEADER = 180,
    STEP_BYTES = 13,
    BLOCK_BYTES = 64, /* a pattern, a modulation sequence */
    ROWS = 32,
    SAMPLES = 10,
    FC14_WAVEFORMS = 80,
    ENVELOPE_START = 5, /* the volume sequence's bytes before are the instrument */
    END = 0xE1,
    PATTERN_END = 0x49,
    NO_SEQUENCE = 0xFFFFFFFF,
    MAX_COMMANDS = 64, /* a tick's sequence commands, against endless jumps */
};

/* A sample, waveform or pack sub-sample as Paula plays it. */
struct sound {
    const s8* start;
    u16 length; /* words */
    const s8* loop;
    u16 loop_length;
};

static struct {
    u8* data;
    u32 size;
    int fc14;
    u32 steps, step_count;
    u32 patterns, pattern_count;
    u32 frequencies, frequency_count;
    u32 volumes, volume_count;
    u32 slots[SAMPLES]; /* file offset of each sample slot, 0: empty */
    struct sound sounds[SAMPLES + FC14_WAVEFORMS];
    unsigned sound_count;
} song;

struct voice {
    u32 step;
    u32 pattern;
    unsigned row;
    s8 note_transpose, sound_transpose;
    u8 note;
    u32 frequency; /* file offset of the sequence, or NO_SEQUENCE */
    u8 frequency_position, frequency_sustain;
    u32 volume_sequence;
    u8 volume_position, envelope_speed, envelope_counter, volume_sustain;
    s8 slide_speed;
    u8 slide_count, slide_toggle;
    s16 volume;
    s8 pitch;
    u8 vibrato_speed, vibrato_depth, vibrato_delay, vibrato_position, vibrato_up;
    s16 porta_offset;
    u8 porta_speed, porta_toggle;
    s8 bend_speed;
    u8 bend_time;
    struct sound loop; /* written one tick after the start */
    u8 loop_delay;
};

static struct voice voices[4];
static unsigned speed, speed_counter, start_mask;
static u8 bend_toggle;
static const s16 silent_word __attribute__((aligned(2)));

static u8 byte_at(u32 offset)
{
    return offset < song.size ? song.data[offset] : END;
}

static u32 block_address(u32 base, u32 count, unsigned number)
{
    number &= 0x3F;
    return number < count ? base + number * BLOCK_BYTES : NO_SEQUENCE;
}

/* A sequence byte: "end" outside the file or without a sequence. */
static u8 sequence_byte(u32 sequence, unsigned position)
{
    return sequence == NO_SEQUENCE ? END : byte_at(sequence + position);
}

/* offset and length (words) within the file, else silence. */
static struct sound make_sound(u32 offset, u32 length, u32 loop_start, u32 loop_length)
{
    struct sound s = {(const s8*)&silent_word, 1, (const s8*)&silent_word, 1};
    if (length == 0 || offset + 2 * length > song.size)
        return s;
    s.start = (const s8*)song.data + offset;
    s.length = (u16)length;
    if (loop_length > 1 && loop_start + 2 * loop_length <= 2 * length) {
        s.loop = s.start + loop_start;
        s.loop_length = (u16)loop_length;
    } else if (loop_start + 2 <= 2 * length) {
        /* One-shot: the word it stays on is silenced. */
        song.data[offset + loop_start] = 0;
        song.data[offset + loop_start + 1] = 0;
        s.loop = s.start + loop_start;
    }
    return s;
}

static struct sound waveform(const s8* start, unsigned length)
{
    struct sound s = {start, (u16)length, start, (u16)length};
    if (length == 0) {
        s.start = s.loop = (const s8*)&silent_word;
        s.length = s.loop_length = 1;
    }
    return s;
}

static int header_offsets_hold(const u8* data, u32 size, u32 header)
{
    u32 previous = header;
    for (unsigned field = 0; field < 3; field++) { /* patterns, frequencies, volumes */
        u32 offset = read_long(data + 8 + 8 * field);
        u32 length = read_long(data + 12 + 8 * field);
        if (offset < previous || offset > size || length > size - offset)
            return 0;
        previous = offset;
    }
    u32 samples = read_long(data + 0x20);
    return samples >= previous && samples <= size;
}

/* Whether data holds a module of either version whose parts lie in it. */
static int is_module(const u8* data, u32 size)
{
    if (size < SMOD_HEADER)
        return 0;
    u32 tag = read_long(data);
    u32 header;
    if (tag == 0x534D4F44) /* SMOD */
        header = SMOD_HEADER;
    else if (tag == 0x46433134 && size >= FC14_HEADER) /* FC14 */
        header = FC14_HEADER;
    else
        return 0;
    if (!header_offsets_hold(data, size, header))
        return 0;
    u32 patterns = read_long(data + 8);
    if (read_long(data + 12) < BLOCK_BYTES || patterns - header < STEP_BYTES)
        return 0;
    if (header == FC14_HEADER && read_long(data + 0x24) > size)
        return 0;
    return 1;
}

static void load_sounds(void)
{
    u32 at = read_long(song.data + 0x20);
    for (unsigned slot = 0; slot < SAMPLES; slot++) {
        const u8* h = song.data + 0x28 + 6 * slot;
        u32 length = read_word(h);
        song.slots[slot] = length && at + 2 * length <= song.size ? at : 0;
        song.sounds[slot] = make_sound(at, length, read_word(h + 2), read_word(h + 4));
        if (length)
            at += 2 * length + (song.fc14 ? 2 : 0);
    }
    if (!song.fc14) {
        const s8* wave = fc_builtin_waveforms;
        for (unsigned w = 0; w < FC_BUILTIN_WAVEFORMS; w++) {
            song.sounds[SAMPLES + w] = waveform(wave, fc_builtin_lengths[w]);
            wave += 2 * fc_builtin_lengths[w];
        }
        song.sound_count = SAMPLES + FC_BUILTIN_WAVEFORMS;
        return;
    }
    u32 wave = read_long(song.data + 0x24);
    for (unsigned w = 0; w < FC14_WAVEFORMS; w++) {
        unsigned length = song.data[100 + w];
        if (wave + 2 * length > song.size)
            length = 0;
        song.sounds[SAMPLES + w] = waveform((const s8*)song.data + wave, length);
        wave += 2 * length;
    }
    song.sound_count = SAMPLES + FC14_WAVEFORMS;
}

/* Nonzero when the module holds together; the player's view of it set. */
int player_layout(const u8* data, u32 size)
{
    if (!is_module(data, size))
        return 0;
    song.data = (u8*)data;
    song.size = size;
    song.fc14 = read_long(data) == 0x46433134;
    song.steps = song.fc14 ? FC14_HEADER : SMOD_HEADER;
    song.patterns = read_long(data + 8);
    u32 table = read_long(data + 4);
    /* A table length of 0 (or past the patterns) means all up to them. */
    if (table == 0 || table > song.patterns - song.steps)
        table = song.patterns - song.steps;
    song.step_count = table / STEP_BYTES;
    song.pattern_count = read_long(data + 12) / BLOCK_BYTES;
    song.frequencies = read_long(data + 16);
    song.frequency_count = read_long(data + 20) / BLOCK_BYTES;
    song.volumes = read_long(data + 24);
    song.volume_count = read_long(data + 28) / BLOCK_BYTES;
    load_sounds();
    return 1;
}

static const u8* step_data(u32 step)
{
    return song.data + song.steps + step * STEP_BYTES;
}

static void enter_step(struct voice* v, unsigned channel, u32 step)
{
    const u8* s = step_data(step) + 3 * channel;
    v->step = step;
    v->pattern = song.patterns + (s[0] < song.pattern_count ? s[0] : 0) * BLOCK_BYTES;
    v->note_transpose = (s8)s[1];
    v->sound_transpose = (s8)s[2];
    v->row = 0;
}

static s32 init_sound(void)
{
    memset(voices, 0, sizeof voices);
    silence_channels();
    for (unsigned channel = 0; channel < 4; channel++) {
        struct voice* v = &voices[channel];
        enter_step(v, channel, 0);
        v->frequency = v->volume_sequence = NO_SEQUENCE;
    }
    speed = step_data(0)[12] ? step_data(0)[12] : 3;
    speed_counter = 1;
    bend_toggle = 1;
    start_mask = 0;
    return 0;
}

static void next_step(struct voice* v, unsigned channel)
{
    u32 step = v->step + 1;
    if (step >= song.step_count) {
        step = 0;
        if (channel == 0)
            song_end();
    }
    enter_step(v, channel, step);
    u8 new_speed = step_data(step)[12];
    if (new_speed) {
        speed = new_speed;
        speed_counter = new_speed;
    }
}

static void start_note(struct voice* v, unsigned channel, u8 note, u8 info)
{
    unsigned instrument = (unsigned)((info & 0x3F) + v->sound_transpose);
    DMACON = (u16)(1u << channel);
    v->note = note;
    v->volume_sequence = block_address(song.volumes, song.volume_count, instrument);
    if (v->volume_sequence == NO_SEQUENCE) {
        v->volume_sequence = v->frequency = NO_SEQUENCE;
        v->volume = 0;
        return;
    }
    const u8* p = song.data + v->volume_sequence;
    v->envelope_speed = v->envelope_counter = p[0];
    v->frequency = block_address(song.frequencies, song.frequency_count, p[1]);
    v->vibrato_speed = p[2];
    v->vibrato_depth = p[3];
    v->vibrato_delay = p[4];
    v->vibrato_position = p[3];
    v->vibrato_up = 0;
    v->frequency_position = 0;
    v->volume_position = ENVELOPE_START;
    v->frequency_sustain = v->volume_sustain = 0;
    v->slide_count = 0;
}

static void play_row(struct voice* v, unsigned channel)
{
    if (v->row == ROWS || (song.fc14 && (song.data[v->pattern + 2 * v->row] & 0x7F) == PATTERN_END))
        next_step(v, channel);
    u8 note = song.data[v->pattern + 2 * v->row] & 0x7F;
    u8 info = song.data[v->pattern + 2 * v->row + 1];
    u8 next_info = byte_at(v->pattern + 2 * v->row + 3);
    if (note) {
        v->porta_offset = 0;
        v->porta_speed = (info & 0x80) ? next_info : 0;
        start_note(v, channel, note, info);
    } else if (info & 0xC0) {
        v->porta_speed = (info & 0x80) ? next_info : 0;
    }
    v->row++;
}

static void set_sound(struct voice* v, unsigned channel, const struct sound* s, int restart)
{
    struct audio_channel* ch = &AUDIO[channel];
    if (restart) {
        DMACON = (u16)(1u << channel);
        v->volume_position = ENVELOPE_START;
        v->envelope_counter = 1;
        start_mask |= 1u << channel;
    }
    ch->location = s->start;
    ch->length = s->length;
    v->loop = *s;
    v->loop_delay = 3;
}

/* E9: sub-sample y of the pack in slot x. */
static void set_pack_sound(struct voice* v, unsigned channel, unsigned slot, unsigned index)
{
    if (slot >= SAMPLES || !song.slots[slot] || index >= 20)
        return;
    u32 pack = song.slots[slot];
    if (pack + 4 + 20 * 16 > song.size || read_long(song.data + pack) != 0x53534D50) /* SSMP */
        return;
    const u8* h = song.data + pack + 4 + 16 * index;
    u32 offset = pack + 324 + read_long(h);
    if (offset < pack)
        return;
    struct sound s = make_sound(offset, read_word(h + 4), read_word(h + 6), read_word(h + 8));
    set_sound(v, channel, &s, 1);
}

static void run_frequency_sequence(struct voice* v, unsigned channel)
{
    if (v->frequency_sustain) {
        v->frequency_sustain--;
        return;
    }
    int jumped = 0;
    for (unsigned commands = 0; commands < MAX_COMMANDS; commands++) {
        u8* p = &v->frequency_position;
        u8 command = sequence_byte(v->frequency, *p);
        u8 x = sequence_byte(v->frequency, *p + 1);
        u8 y = sequence_byte(v->frequency, *p + 2);
        unsigned length = 1; /* of a command followed by a pitch byte */
        if (jumped && (command == 0xE0 || command == END))
            command = 0; /* a jump's target is not tested for these */
        switch (command) {
        case END:
            return;
        case 0xE0:
            *p = x & 0x3F;
            jumped = 1;
            continue;
        case 0xE7:
            v->frequency = block_address(song.frequencies, song.frequency_count, x);
            *p = 0;
            jumped = 0;
            continue;
        case 0xE8:
            *p += 2;
            if (x) {
                v->frequency_sustain = x - 1;
                return;
            }
            continue;
        case 0xE2:
        case 0xE4:
            if (x < song.sound_count)
                set_sound(v, channel, &song.sounds[x], command == 0xE2);
            length = 2;
            break;
        case 0xE9:
            set_pack_sound(v, channel, x, y);
            length = 3;
            break;
        case 0xEA:
            v->bend_speed = (s8)x;
            v->bend_time = y;
            length = 3;
            break;
        case 0xE3:
            v->vibrato_speed = x;
            v->vibrato_depth = y;
            length = 3;
            break;
        default:
            length = 0;
            break;
        }
        *p += length;
        v->pitch = (s8)sequence_byte(v->frequency, *p);
        *p += 1;
        return;
    }
}

static void slide_volume(struct voice* v)
{
    v->slide_toggle ^= 1;
    if (!v->slide_toggle)
        return;
    v->slide_count--;
    v->volume += v->slide_speed;
    if (v->volume < 0) {
        v->volume = 0;
        v->slide_count = 0;
    }
}

static void run_volume_sequence(struct voice* v)
{
    if (v->volume_sustain) {
        v->volume_sustain--;
        return;
    }
    if (v->slide_count) {
        slide_volume(v);
        return;
    }
    if (--v->envelope_counter)
        return;
    v->envelope_counter = v->envelope_speed;
    for (unsigned commands = 0; commands < MAX_COMMANDS; commands++) {
        u8* p = &v->volume_position;
        u8 command = sequence_byte(v->volume_sequence, *p);
        u8 x = sequence_byte(v->volume_sequence, *p + 1);
        switch (command) {
        case END:
            return;
        case 0xE0:
            *p = (x & 0x3F) < ENVELOPE_START ? ENVELOPE_START : (x & 0x3F);
            continue;
        case 0xE8:
            v->volume_sustain = x;
            *p += 2;
            return;
        case 0xEA:
            v->slide_speed = (s8)x;
            v->slide_count = sequence_byte(v->volume_sequence, *p + 2);
            *p += 3;
            slide_volume(v);
            return;
        default:
            v->volume = command;
            *p += 1;
            return;
        }
    }
}

/* Portamento (every second tick in 1.4) and the pitch bend (every second tick). */
static void slide_pitch(struct voice* v)
{
    v->porta_toggle ^= 1;
    if (v->porta_speed && (!song.fc14 || v->porta_toggle)) {
        if (v->porta_speed < 0x20)
            v->porta_offset -= v->porta_speed;
        else
            v->porta_offset += v->porta_speed & 0x1F;
    }
    if (bend_toggle && v->bend_time) {
        v->bend_time--;
        v->porta_offset -= v->bend_speed;
    }
}

static s16 vibrato(struct voice* v, unsigned index)
{
    if (v->vibrato_delay) {
        v->vibrato_delay--;
        return 0;
    }
    unsigned top = 2u * v->vibrato_depth;
    if (v->vibrato_up) {
        unsigned position = v->vibrato_position + v->vibrato_speed;
        if (position > top) {
            position = top;
            v->vibrato_up = 0;
        }
        v->vibrato_position = (u8)position;
    } else if (v->vibrato_position < v->vibrato_speed) {
        v->vibrato_position = 0;
        v->vibrato_up = 1;
    } else {
        v->vibrato_position -= v->vibrato_speed;
    }
    s16 offset = (s16)(v->vibrato_position - v->vibrato_depth);
    for (unsigned n = 2 * index; n < 96; n += 24)
        offset = (s16)(offset * 2);
    return offset;
}

static void play_voice(struct voice* v, unsigned channel)
{
    run_frequency_sequence(v, channel);
    run_volume_sequence(v);
    slide_pitch(v);
    unsigned index = v->pitch >= 0 ? (unsigned)(v->pitch + v->note + v->note_transpose) & 0x7F
                                   : (unsigned)v->pitch & 0x7F;
    s32 period = fc_periods[index] + v->porta_offset + vibrato(v, index);
    s32 longest = song.fc14 ? 3424 : 1712;
    if (period < 113)
        period = 113;
    if (period > longest)
        period = longest;
    struct audio_channel* ch = &AUDIO[channel];
    ch->period = (u16)period;
    ch->volume = (u16)(v->volume > 64 ? 64 : v->volume);
}

static s32 interrupt(void)
{
    bend_toggle ^= 1;
    if (--speed_counter == 0) {
        speed_counter = speed;
        for (unsigned channel = 0; channel < 4; channel++)
            play_row(&voices[channel], channel);
    }
    for (unsigned channel = 0; channel < 4; channel++)
        play_voice(&voices[channel], channel);
    if (start_mask)
        DMACON = (u16)(DMA_SET | DMA_MASTER | start_mask);
    start_mask = 0;
    for (unsigned channel = 0; channel < 4; channel++) {
        struct voice* v = &voices[channel];
        if (v->loop_delay && --v->loop_delay == 1) {
            v->loop_delay = 0;
            AUDIO[channel].location = v->loop.loop;
            AUDIO[channel].length = v->loop.loop_length;
        }
    }
    return 0;
}

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, player_end_sound, interrupt),
    {0, 0},
};
