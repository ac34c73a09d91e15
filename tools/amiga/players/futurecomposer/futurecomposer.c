/* A Future Composer player: 1.0-1.3 modules ("SMOD", the built-in
   waveforms) and 1.4 modules ("FC14", their own waveforms). Written from the
   format description. Every offset in the file is checked, and the
   modulation sequences read as "end" outside it. */
#include "amiga_player.h"
#include "paula.h"
#include "waveforms.h"

const char player_name[] = "Future Composer (Velmora)";
const char player_creator[] = "Velmora, from the Future Composer format description";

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

static const uint16_t periods[128] = {
    0x6B0, 0x650, 0x5F4, 0x5A0, 0x54C, 0x500, 0x4B8, 0x474, 0x434, 0x3F8, 0x3C0, 0x38A,
    0x358, 0x328, 0x2FA, 0x2D0, 0x2A6, 0x280, 0x25C, 0x23A, 0x21A, 0x1FC, 0x1E0, 0x1C5,
    0x1AC, 0x194, 0x17D, 0x168, 0x153, 0x140, 0x12E, 0x11D, 0x10D, 0x0FE, 0x0F0, 0x0E2,
    0x0D6, 0x0CA, 0x0BE, 0x0B4, 0x0AA, 0x0A0, 0x097, 0x08F, 0x087, 0x07F, 0x078, 0x071,
    0x071, 0x071, 0x071, 0x071, 0x071, 0x071, 0x071, 0x071, 0x071, 0x071, 0x071, 0x071,
    0xD60, 0xCA0, 0xBE8, 0xB40, 0xA98, 0xA00, 0x970, 0x8E8, 0x868, 0x7F0, 0x780, 0x714,
    0x6B0, 0x650, 0x5F4, 0x5A0, 0x54C, 0x500, 0x4B8, 0x474, 0x434, 0x3F8, 0x3C0, 0x38A,
    0x358, 0x328, 0x2FA, 0x2D0, 0x2A6, 0x280, 0x25C, 0x23A, 0x21A, 0x1FC, 0x1E0, 0x1C5,
    0x1AC, 0x194, 0x17D, 0x168, 0x153, 0x140, 0x12E, 0x11D, 0x10D, 0x0FE, 0x0F0, 0x0E2,
    0x0D6, 0x0CA, 0x0BE, 0x0B4, 0x0AA, 0x0A0, 0x097, 0x08F, 0x087, 0x07F, 0x078, 0x071,
    0x071, 0x071, 0x071, 0x071, 0x071, 0x071, 0x071, 0x071,
};

/* A sample, waveform or pack sub-sample as Paula plays it. */
struct sound {
    const int8_t* start;
    uint16_t length; /* words */
    const int8_t* loop;
    uint16_t loop_length;
};

static struct {
    uint8_t* data;
    uint32_t size;
    int fc14;
    uint32_t steps, step_count;
    uint32_t patterns, pattern_count;
    uint32_t frequencies, frequency_count;
    uint32_t volumes, volume_count;
    uint32_t slots[SAMPLES]; /* file offset of each sample slot, 0: empty */
    struct sound sounds[SAMPLES + FC14_WAVEFORMS];
    unsigned sound_count;
} song;

struct voice {
    uint32_t step;
    uint32_t pattern;
    unsigned row;
    int8_t note_transpose, sound_transpose;
    uint8_t note;
    uint32_t frequency; /* file offset of the sequence, or NO_SEQUENCE */
    uint8_t frequency_position, frequency_sustain;
    uint32_t volume_sequence;
    uint8_t volume_position, envelope_speed, envelope_counter, volume_sustain;
    int8_t slide_speed;
    uint8_t slide_count, slide_toggle;
    int16_t volume;
    int8_t pitch;
    uint8_t vibrato_speed, vibrato_depth, vibrato_delay, vibrato_position, vibrato_up;
    int16_t porta_offset;
    uint8_t porta_speed, porta_toggle;
    int8_t bend_speed;
    uint8_t bend_time;
    struct sound loop; /* written one tick after the start */
    uint8_t loop_delay;
};

static struct voice voices[4];
static unsigned speed, speed_counter, start_mask;
static uint8_t bend_toggle;
static const int16_t silent_word __attribute__((aligned(2)));

static uint8_t byte_at(uint32_t offset)
{
    return offset < song.size ? song.data[offset] : END;
}

static uint32_t block_address(uint32_t base, uint32_t count, unsigned number)
{
    number &= 0x3F;
    return number < count ? base + number * BLOCK_BYTES : NO_SEQUENCE;
}

/* A sequence byte: "end" outside the file or without a sequence. */
static uint8_t sequence_byte(uint32_t sequence, unsigned position)
{
    return sequence == NO_SEQUENCE ? END : byte_at(sequence + position);
}

/* offset and length (words) within the file, else silence. */
static struct sound make_sound(uint32_t offset, uint32_t length, uint32_t loop_start, uint32_t loop_length)
{
    struct sound s = {(const int8_t*)&silent_word, 1, (const int8_t*)&silent_word, 1};
    if (length == 0 || offset + 2 * length > song.size)
        return s;
    s.start = (const int8_t*)song.data + offset;
    s.length = (uint16_t)length;
    if (loop_length > 1 && loop_start + 2 * loop_length <= 2 * length) {
        s.loop = s.start + loop_start;
        s.loop_length = (uint16_t)loop_length;
    } else if (loop_start + 2 <= 2 * length) {
        /* One-shot: the word it stays on is silenced. */
        song.data[offset + loop_start] = 0;
        song.data[offset + loop_start + 1] = 0;
        s.loop = s.start + loop_start;
    }
    return s;
}

static struct sound waveform(const int8_t* start, unsigned length)
{
    struct sound s = {start, (uint16_t)length, start, (uint16_t)length};
    if (length == 0) {
        s.start = s.loop = (const int8_t*)&silent_word;
        s.length = s.loop_length = 1;
    }
    return s;
}

static int header_offsets_hold(const uint8_t* data, uint32_t size, uint32_t header)
{
    uint32_t previous = header;
    for (unsigned field = 0; field < 3; field++) { /* patterns, frequencies, volumes */
        uint32_t offset = be32(data + 8 + 8 * field);
        uint32_t length = be32(data + 12 + 8 * field);
        if (offset < previous || offset > size || length > size - offset)
            return 0;
        previous = offset;
    }
    uint32_t samples = be32(data + 0x20);
    return samples >= previous && samples <= size;
}

int player_check(const uint8_t* data, uint32_t size)
{
    if (size < SMOD_HEADER)
        return -1;
    uint32_t tag = be32(data);
    uint32_t header;
    if (tag == 0x534D4F44) /* SMOD */
        header = SMOD_HEADER;
    else if (tag == 0x46433134 && size >= FC14_HEADER) /* FC14 */
        header = FC14_HEADER;
    else
        return -1;
    if (!header_offsets_hold(data, size, header))
        return -1;
    uint32_t patterns = be32(data + 8);
    if (be32(data + 12) < BLOCK_BYTES || patterns - header < STEP_BYTES)
        return -1;
    if (header == FC14_HEADER && be32(data + 0x24) > size)
        return -1;
    return 0;
}

static void load_sounds(void)
{
    uint32_t at = be32(song.data + 0x20);
    for (unsigned slot = 0; slot < SAMPLES; slot++) {
        const uint8_t* h = song.data + 0x28 + 6 * slot;
        uint32_t length = be16(h);
        song.slots[slot] = length && at + 2 * length <= song.size ? at : 0;
        song.sounds[slot] = make_sound(at, length, be16(h + 2), be16(h + 4));
        if (length)
            at += 2 * length + (song.fc14 ? 2 : 0);
    }
    if (!song.fc14) {
        const int8_t* wave = fc_builtin_waveforms;
        for (unsigned w = 0; w < FC_BUILTIN_WAVEFORMS; w++) {
            song.sounds[SAMPLES + w] = waveform(wave, fc_builtin_lengths[w]);
            wave += 2 * fc_builtin_lengths[w];
        }
        song.sound_count = SAMPLES + FC_BUILTIN_WAVEFORMS;
        return;
    }
    uint32_t wave = be32(song.data + 0x24);
    for (unsigned w = 0; w < FC14_WAVEFORMS; w++) {
        unsigned length = song.data[100 + w];
        if (wave + 2 * length > song.size)
            length = 0;
        song.sounds[SAMPLES + w] = waveform((const int8_t*)song.data + wave, length);
        wave += 2 * length;
    }
    song.sound_count = SAMPLES + FC14_WAVEFORMS;
}

int player_init(const uint8_t* data, uint32_t size)
{
    if (player_check(data, size))
        return -1;
    song.data = (uint8_t*)data;
    song.size = size;
    song.fc14 = be32(data) == 0x46433134;
    song.steps = song.fc14 ? FC14_HEADER : SMOD_HEADER;
    song.patterns = be32(data + 8);
    uint32_t table = be32(data + 4);
    /* A table length of 0 (or past the patterns) means all up to them. */
    if (table == 0 || table > song.patterns - song.steps)
        table = song.patterns - song.steps;
    song.step_count = table / STEP_BYTES;
    song.pattern_count = be32(data + 12) / BLOCK_BYTES;
    song.frequencies = be32(data + 16);
    song.frequency_count = be32(data + 20) / BLOCK_BYTES;
    song.volumes = be32(data + 24);
    song.volume_count = be32(data + 28) / BLOCK_BYTES;
    load_sounds();
    return 0;
}

static const uint8_t* step_data(uint32_t step)
{
    return song.data + song.steps + step * STEP_BYTES;
}

static void enter_step(struct voice* v, unsigned channel, uint32_t step)
{
    const uint8_t* s = step_data(step) + 3 * channel;
    v->step = step;
    v->pattern = song.patterns + (s[0] < song.pattern_count ? s[0] : 0) * BLOCK_BYTES;
    v->note_transpose = (int8_t)s[1];
    v->sound_transpose = (int8_t)s[2];
    v->row = 0;
}

void player_start(unsigned subsong)
{
    (void)subsong;
    memset(voices, 0, sizeof voices);
    for (unsigned channel = 0; channel < 4; channel++) {
        struct voice* v = &voices[channel];
        enter_step(v, channel, 0);
        v->frequency = v->volume_sequence = NO_SEQUENCE;
        PAULA_CHANNELS[channel].volume = 0;
    }
    speed = step_data(0)[12] ? step_data(0)[12] : 3;
    speed_counter = 1;
    bend_toggle = 1;
    start_mask = 0;
}

static void next_step(struct voice* v, unsigned channel)
{
    uint32_t step = v->step + 1;
    if (step >= song.step_count) {
        step = 0;
        if (channel == 0)
            amiga_song_end();
    }
    enter_step(v, channel, step);
    uint8_t new_speed = step_data(step)[12];
    if (new_speed) {
        speed = new_speed;
        speed_counter = new_speed;
    }
}

static void start_note(struct voice* v, unsigned channel, uint8_t note, uint8_t info)
{
    unsigned instrument = (unsigned)((info & 0x3F) + v->sound_transpose);
    paula_stop(1u << channel);
    v->note = note;
    v->volume_sequence = block_address(song.volumes, song.volume_count, instrument);
    if (v->volume_sequence == NO_SEQUENCE) {
        v->volume_sequence = v->frequency = NO_SEQUENCE;
        v->volume = 0;
        return;
    }
    const uint8_t* p = song.data + v->volume_sequence;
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
    uint8_t note = song.data[v->pattern + 2 * v->row] & 0x7F;
    uint8_t info = song.data[v->pattern + 2 * v->row + 1];
    uint8_t next_info = byte_at(v->pattern + 2 * v->row + 3);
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
    struct paula_channel* ch = &PAULA_CHANNELS[channel];
    if (restart) {
        paula_stop(1u << channel);
        v->volume_position = ENVELOPE_START;
        v->envelope_counter = 1;
        start_mask |= 1u << channel;
    }
    ch->start = s->start;
    ch->length = s->length;
    v->loop = *s;
    v->loop_delay = 3;
}

/* E9: sub-sample y of the pack in slot x. */
static void set_pack_sound(struct voice* v, unsigned channel, unsigned slot, unsigned index)
{
    if (slot >= SAMPLES || !song.slots[slot] || index >= 20)
        return;
    uint32_t pack = song.slots[slot];
    if (pack + 4 + 20 * 16 > song.size || be32(song.data + pack) != 0x53534D50) /* SSMP */
        return;
    const uint8_t* h = song.data + pack + 4 + 16 * index;
    uint32_t offset = pack + 324 + be32(h);
    if (offset < pack)
        return;
    struct sound s = make_sound(offset, be16(h + 4), be16(h + 6), be16(h + 8));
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
        uint8_t* p = &v->frequency_position;
        uint8_t command = sequence_byte(v->frequency, *p);
        uint8_t x = sequence_byte(v->frequency, *p + 1);
        uint8_t y = sequence_byte(v->frequency, *p + 2);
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
            v->bend_speed = (int8_t)x;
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
        v->pitch = (int8_t)sequence_byte(v->frequency, *p);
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
        uint8_t* p = &v->volume_position;
        uint8_t command = sequence_byte(v->volume_sequence, *p);
        uint8_t x = sequence_byte(v->volume_sequence, *p + 1);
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
            v->slide_speed = (int8_t)x;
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

static int16_t vibrato(struct voice* v, unsigned index)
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
        v->vibrato_position = (uint8_t)position;
    } else if (v->vibrato_position < v->vibrato_speed) {
        v->vibrato_position = 0;
        v->vibrato_up = 1;
    } else {
        v->vibrato_position -= v->vibrato_speed;
    }
    int16_t offset = (int16_t)(v->vibrato_position - v->vibrato_depth);
    for (unsigned n = 2 * index; n < 96; n += 24)
        offset = (int16_t)(offset * 2);
    return offset;
}

static void play_voice(struct voice* v, unsigned channel)
{
    run_frequency_sequence(v, channel);
    run_volume_sequence(v);
    slide_pitch(v);
    unsigned index = v->pitch >= 0 ? (unsigned)(v->pitch + v->note + v->note_transpose) & 0x7F
                                   : (unsigned)v->pitch & 0x7F;
    int32_t period = periods[index] + v->porta_offset + vibrato(v, index);
    int32_t longest = song.fc14 ? 3424 : 1712;
    if (period < 113)
        period = 113;
    if (period > longest)
        period = longest;
    struct paula_channel* ch = &PAULA_CHANNELS[channel];
    ch->period = (uint16_t)period;
    ch->volume = (uint16_t)(v->volume > 64 ? 64 : v->volume);
}

void player_interrupt(void)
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
        paula_start(start_mask);
    start_mask = 0;
    for (unsigned channel = 0; channel < 4; channel++) {
        struct voice* v = &voices[channel];
        if (v->loop_delay && --v->loop_delay == 1) {
            v->loop_delay = 0;
            PAULA_CHANNELS[channel].start = v->loop.loop;
            PAULA_CHANNELS[channel].length = v->loop.loop_length;
        }
    }
}
