/* A Digital Mugician player, written from the format description:
   subsongs of steps over 64-row tracks, waveform and sample instruments
   with volume and pitch waveforms, arpeggio tables, fine-tune period tables
   and the waveform effects that rewrite a waveform while it plays (on a copy
   of the waveforms, laid anew at every start). Mugician II plays seven
   voices: three on Paula, four mixed into the fourth channel. Every offset
   in the file is checked. */
#include "mixer.h"
#include "periods.h"

static const char name[] = "Digital Mugician (Velmora)";
static const char creator[] = "Velmora, from the Digital Mugician format description";

enum {
    ID_BYTES = 24,
    SUBSONGS = 8,
    SUBSONG_HEADERS = 0x4C,
    STEPS = 0xCC,
    STEP_BYTES = 8,
    INSTRUMENT_BYTES = 16,
    WAVE_BYTES = 128,
    SAMPLE_HEADER_BYTES = 32,
    TRACK_BYTES = 256,
    ROWS = 64,
    ARPEGGIO_BYTES = 32,
    ARPEGGIO_TABLES = 8,
    MAX_INSTRUMENTS = 64, /* rows name them by 6 bits, from 1 */
    MAX_VOICES = 3 + MIXED_VOICES,
    FIRST_SAMPLE = 32,
    SHORTEST_PERIOD = 113,
};

/* Instrument fields. */
enum {
    SOUND,
    WAVE_LENGTH,
    VOLUME_WAVE,
    VOLUME_SPEED,
    ARPEGGIO,
    PITCH_WAVE,
    EFFECT_STEP,
    PITCH_DELAY,
    FINE_TUNE,
    PITCH_LOOP,
    WAVE_EFFECT = 11,
    SOURCE_1,
    SOURCE_2,
    EFFECT_SPEED,
    VOLUME_LOOP,
};

/* Row commands: a pitch bend for effect bytes 1-63, byte - 62 from 64. */
enum {
    BEND = 1,
    NO_EFFECT_INIT,
    NO_VOLUME_INIT,
    NO_INIT,
    PATTERN_LENGTH,
    SPEED,
    FILTER_ON,
    FILTER_OFF,
    FILTER_SWITCH,
    NO_DMA,
    ARPEGGIO_CHANGE,
    NO_WANDER,
    SHUFFLE,
};

static struct {
    const u8* data;
    u32 size;
    u32 steps[SUBSONGS], step_count[SUBSONGS];
    u32 instruments, waves, samples, tracks, sample_data, sample_bytes, arpeggios;
    u32 instrument_count, wave_count, sample_count, track_count;
    unsigned playable[SUBSONGS], playable_count;
    u8 seven_voices; /* voices 4-7 from the next subsong's steps, mixed */
    unsigned voice_count;
} song;

static s8* waves; /* the copy the voices play and the effects rewrite */

/* What an instrument keeps while it plays, shared by the voices. */
struct instrument_state {
    u8 arpeggio, step, counter;
    u32 tick;
};
static struct instrument_state instruments[MAX_INSTRUMENTS];

struct voice {
    u8 track;
    s8 transpose;
    u8 note, instrument, command;
    s8 param;
    u16 target;
    s16 bend;
    u8 pitch_delay, pitch_index, arpeggio_index;
    u8 volume_counter, volume_index, volume_on, volume;
};

static struct voice voices[MAX_VOICES];
static unsigned subsong, position, row, pattern_length;
static int speed_counter;
static u8 speed_pair, new_row, new_position;
static u32 tick_stamp;


/* `count` parts of `bytes` at *at: where they start; *at past them. */
static int take(u32 size, u32* at, u32 count, u32 bytes, u32* start)
{
    if (*at > size || (bytes && count > (size - *at) / bytes))
        return 0;
    *start = *at;
    *at += count * bytes;
    return 1;
}

static const u8* step_entry(unsigned s, unsigned step, unsigned voice)
{
    return song.data + song.steps[s] + STEP_BYTES * step + 2 * voice;
}

/* A subsong is offered when its header counts its steps and one of them
   names a track or a transpose. */
static int offered(unsigned s)
{
    const u8* header = song.data + SUBSONG_HEADERS + 16 * s;
    if (!song.step_count[s] || header[3] != song.step_count[s])
        return 0;
    for (u32 at = 0; at < STEP_BYTES * song.step_count[s]; at++)
        if (song.data[song.steps[s] + at])
            return 1;
    return 0;
}

/* Nonzero when the module's parts lie in it; the player's view of it set. */
static int starts_with(const u8* data, const char* id)
{
    for (unsigned i = 0; i < ID_BYTES; i++)
        if (data[i] != (u8)id[i])
            return 0;
    return 1;
}

int player_layout(const u8* data, u32 size)
{
    if (size < STEPS)
        return 0;
    song.seven_voices = starts_with(data, " MUGICIAN2/SOFTEYES 1990");
    if (!song.seven_voices && !starts_with(data, " MUGICIAN/SOFTEYES 1990 "))
        return 0;
    song.voice_count = song.seven_voices ? MAX_VOICES : 4;
    u32 at = STEPS;
    for (unsigned s = 0; s < SUBSONGS; s++) {
        song.step_count[s] = read_long(data + 0x1C + 4 * s);
        if (!take(size, &at, song.step_count[s], STEP_BYTES, &song.steps[s]))
            return 0;
    }
    song.track_count = read_word(data + 0x1A);
    song.instrument_count = read_long(data + 0x3C);
    song.wave_count = read_long(data + 0x40);
    song.sample_count = read_long(data + 0x44);
    song.sample_bytes = read_long(data + 0x48);
    if (!take(size, &at, song.instrument_count, INSTRUMENT_BYTES, &song.instruments) ||
        !take(size, &at, song.wave_count, WAVE_BYTES, &song.waves) ||
        !take(size, &at, song.sample_count, SAMPLE_HEADER_BYTES, &song.samples) ||
        !take(size, &at, song.track_count, TRACK_BYTES, &song.tracks) ||
        !take(size, &at, song.sample_bytes, 1, &song.sample_data))
        return 0;
    song.arpeggios = 0;
    if (read_word(data + 0x18) == 1 && !take(size, &at, ARPEGGIO_TABLES, ARPEGGIO_BYTES, &song.arpeggios))
        return 0;
    song.data = data;
    song.size = size;
    song.playable_count = 0;
    for (unsigned s = 0; s < SUBSONGS; s++) {
        for (u32 step = 0; step < song.step_count[s]; step++)
            for (unsigned v = 0; v < 4; v++)
                if (step_entry(s, step, v)[0] >= song.track_count)
                    return 0;
        /* Mugician II pairs subsong 2k (voices 1-3) with 2k + 1 (voices 4-7). */
        if (offered(s) && !(song.seven_voices && (s & 1)))
            song.playable[song.playable_count++] = s;
    }
    last_subsong = (u16)(song.playable_count - 1);
    return song.playable_count != 0;
}

static const u8* instrument_of(const struct voice* v)
{
    static const u8 none[INSTRUMENT_BYTES];
    if (!v->instrument || v->instrument > song.instrument_count)
        return none;
    return song.data + song.instruments + INSTRUMENT_BYTES * (v->instrument - 1u);
}

/* Waveform n of the copy, 0 past the waveforms. */
static s8* wave(unsigned n)
{
    return n < song.wave_count ? waves + WAVE_BYTES * n : 0;
}

static u16 note_period(int note, const u8* instrument)
{
    int index = 7 + note + ((instrument[FINE_TUNE] & 15) << 6);
    if (index < 0)
        return 0;
    return mugician_periods[index < MUGICIAN_PERIODS ? index : MUGICIAN_PERIODS - 1];
}

static struct paula_sound sound_at(const s8* start, u32 bytes)
{
    struct paula_sound s = {start, (u16)(bytes / 2)};
    return bytes >= 2 && bytes / 2 <= 0xFFFF ? s : silent_sound;
}

/* The sample's part [from, to) of the sample data, in even bytes. */
static struct paula_sound sample_part(u32 from, u32 to)
{
    from &= ~1u;
    to &= ~1u;
    if (to > song.sample_bytes || from >= to)
        return silent_sound;
    return sound_at((const s8*)song.data + song.sample_data + from, to - from);
}

static int is_mixed(unsigned channel)
{
    return song.seven_voices && channel >= MIXED_CHANNEL;
}

/* The sound from its start (then `loop`), or only queued for "no DMA". */
static void start_sound(const struct voice* v, unsigned channel, struct paula_sound whole, struct paula_sound loop)
{
    if (is_mixed(channel) && v->command == NO_DMA)
        mixer_queue(channel - MIXED_CHANNEL, whole);
    else if (is_mixed(channel))
        mixer_restart(channel - MIXED_CHANNEL, whole, loop);
    else if (v->command == NO_DMA)
        queue_sound(channel, whole);
    else
        restart_channel(channel, whole, loop);
}

static void start_instrument(struct voice* v, unsigned channel)
{
    const u8* i = instrument_of(v);
    if (i[SOUND] >= FIRST_SAMPLE) {
        u32 n = i[SOUND] - FIRST_SAMPLE;
        if (n >= song.sample_count)
            return;
        const u8* h = song.data + song.samples + SAMPLE_HEADER_BYTES * n;
        u32 end = read_long(h + 4), loop = read_long(h + 8);
        start_sound(v, channel, sample_part(read_long(h), end), loop ? sample_part(loop, end) : silent_sound);
        return;
    }
    s8* w = wave(i[SOUND]);
    if (!w)
        return;
    u32 length = 2u * i[WAVE_LENGTH] > WAVE_BYTES ? WAVE_BYTES : 2u * i[WAVE_LENGTH];
    struct paula_sound s = sound_at(w, length);
    start_sound(v, channel, s, s);
    struct instrument_state* state = &instruments[v->instrument];
    if (!song.seven_voices && i[WAVE_EFFECT] && v->command != NO_EFFECT_INIT && v->command != NO_INIT && wave(i[SOURCE_1])) {
        memcpy(w, wave(i[SOURCE_1]), WAVE_BYTES);
        state->step = 0;
        state->counter = i[EFFECT_SPEED];
    }
}

static void read_row(struct voice* v, unsigned channel)
{
    const u8* r = song.data + song.tracks + TRACK_BYTES * v->track + 4 * row;
    u8 effect = r[2];
    v->command = effect >= 64 ? (u8)(effect - 62) : effect ? BEND : 0;
    v->param = (s8)r[3];
    if (!r[0])
        return;
    if (v->command != NO_WANDER) {
        v->note = r[0];
        if (r[1] & 63)
            v->instrument = r[1] & 63;
    }
    const u8* i = instrument_of(v);
    if (v->command == NO_WANDER)
        v->target = note_period(r[0] + v->transpose, i);
    else if (v->command == BEND)
        v->target = note_period(effect + v->transpose, i);
    if (v->command == ARPEGGIO_CHANGE)
        instruments[v->instrument].arpeggio = (u8)(v->param & 7);
    if (v->command != NO_WANDER)
        start_instrument(v, channel);
    if (v->command != NO_VOLUME_INIT && v->command != NO_INIT && v->command != NO_WANDER) {
        v->volume_counter = 1;
        v->volume_index = 0;
        v->volume_on = 1;
    }
    v->bend = 0;
    v->pitch_delay = i[PITCH_DELAY];
    v->pitch_index = 0;
    v->arpeggio_index = 0;
}

/* The commands that act on the whole song, on their row. */
static void song_command(const struct voice* v)
{
    u8 p = (u8)v->param;
    switch (v->command) {
    case PATTERN_LENGTH:
        if (p >= 1 && p <= ROWS)
            pattern_length = p;
        break;
    case SPEED:
        if ((p & 15) && p <= 15)
            speed_pair = (u8)(p << 4 | p);
        break;
    case FILTER_ON:
        set_filter(1);
        break;
    case FILTER_OFF:
        set_filter(0);
        break;
    case SHUFFLE:
        if ((p & 15) && (p >> 4))
            speed_pair = p;
        break;
    }
}

/* A mixed voice past its subsong's steps keeps its last track. */
static void load_step(struct voice* v, unsigned channel)
{
    unsigned s = subsong;
    if (is_mixed(channel)) {
        s = subsong + 1;
        channel -= MIXED_CHANNEL;
        if (position >= song.step_count[s])
            return;
    }
    const u8* e = step_entry(s, position, channel);
    v->track = e[0];
    v->transpose = (s8)e[1];
}

/* ---- waveform effects ---- */

static s8 half(int sum)
{
    return (s8)(sum >> 1);
}

static void smooth(s8* w)
{
    for (unsigned i = 0; i < WAVE_BYTES - 1; i++)
        w[i] = half(w[i] + w[i + 1]);
}

static void upsample(s8* w)
{
    for (unsigned i = 0; i < WAVE_BYTES / 2; i++)
        w[i] = w[2 * i];
    memcpy(w + WAVE_BYTES / 2, w, WAVE_BYTES / 2);
}

static s8 blend(s8 a, int a_weight, s8 b, int b_weight, int shift)
{
    return (s8)((multiply_signed(a, (s16)a_weight) + multiply_signed(b, (s16)b_weight)) >> shift);
}

static void apply_effect(const u8* i, struct instrument_state* state)
{
    s8* w = wave(i[SOUND]);
    const s8* s1 = wave(i[SOURCE_1]);
    const s8* s2 = wave(i[SOURCE_2]);
    unsigned length = 2u * i[WAVE_LENGTH] > WAVE_BYTES ? WAVE_BYTES : 2u * i[WAVE_LENGTH];
    unsigned step = state->step;
    if (!length)
        return;
    switch (i[WAVE_EFFECT]) {
    case 1:
        smooth(w);
        break;
    case 2:
        if (!s1 || !s2)
            return;
        for (unsigned j = 0; j < length; j++)
            w[j] = half(s1[j] + s2[(step + j) & 127]);
        state->step = (u8)((step + 1) & 127);
        break;
    case 3: {
        s8 first = w[0];
        for (unsigned j = 0; j < WAVE_BYTES - 1; j++)
            w[j] = w[j + 1];
        w[WAVE_BYTES - 1] = first;
        break;
    }
    case 4: {
        s8 last = w[WAVE_BYTES - 1];
        for (unsigned j = WAVE_BYTES - 1; j > 0; j--)
            w[j] = w[j - 1];
        w[0] = last;
        break;
    }
    case 5:
        upsample(w);
        break;
    case 6:
        for (int j = WAVE_BYTES / 2 - 1; j >= 0; j--)
            w[2 * j] = w[2 * j + 1] = w[j];
        break;
    case 7:
        w[step % length] = (s8)-w[step % length];
        state->step = (u8)((step + 1) % length);
        break;
    case 8: {
        if (!s2)
            return;
        state->step = (u8)((step + 1) & 127);
        s8 d = s2[state->step], value = 3;
        for (unsigned j = 0; j < length; j++) {
            w[j] = (s8)(w[j] + value);
            value = (s8)(value + d);
        }
        break;
    }
    case 9:
        if (!s2)
            return;
        for (unsigned j = 0; j < length; j++)
            w[j] = (s8)(w[j] + s2[j]);
        break;
    case 10:
        for (unsigned j = 1; j < WAVE_BYTES - 1; j++)
            w[j] = (s8)((3 * w[j - 1] + w[j + 1]) >> 2);
        break;
    case 11:
    case 12: {
        if (!s1 || !s2)
            return;
        unsigned top = i[WAVE_EFFECT] == 11 ? 127 : 31;
        step = state->step = (u8)((step + 1) & top);
        int a = step <= top / 2 ? (int)step : (int)(top - step);
        for (unsigned j = 0; j < length; j++)
            w[j] = blend(s1[j], a, s2[j], (int)(top / 2) - a, i[WAVE_EFFECT] == 11 ? 6 : 4);
        break;
    }
    case 13:
        for (unsigned j = 1; j < WAVE_BYTES - 1; j++)
            w[j] = half(w[j - 1] + w[j + 1]);
        break;
    case 14:
        w[step % length] = (s8)-w[step % length];
        w[(step + i[SOURCE_2]) & (length - 1)] = (s8)-w[(step + i[SOURCE_2]) & (length - 1)];
        state->step = (u8)((step + 1) % length);
        break;
    case 15:
        smooth(w);
        if (++state->step == i[SOURCE_2]) {
            state->step = 0;
            upsample(w);
        }
        break;
    }
}

/* Once a tick for each instrument a voice plays. */
static void run_wave_effect(const struct voice* v)
{
    const u8* i = instrument_of(v);
    struct instrument_state* state = &instruments[v->instrument];
    if (!i[WAVE_EFFECT] || i[SOUND] >= FIRST_SAMPLE || !wave(i[SOUND]) || state->tick == tick_stamp)
        return;
    state->tick = tick_stamp;
    if (state->counter) {
        state->counter--;
        return;
    }
    state->counter = i[EFFECT_SPEED];
    apply_effect(i, state);
}

static void run_volume(struct voice* v, const u8* i)
{
    if (!v->volume_on || !v->volume_counter || --v->volume_counter)
        return;
    v->volume_counter = i[VOLUME_SPEED];
    v->volume_index = (v->volume_index + 1) & 127;
    const s8* w = wave(i[VOLUME_WAVE]);
    if (!v->volume_index && !i[VOLUME_LOOP])
        v->volume_on = 0;
    else if (w)
        v->volume = (u8)(((-(w[v->volume_index] + 129)) & 255) >> 2);
}

static s32 voice_period(struct voice* v, const u8* i)
{
    int note = v->note;
    unsigned table = instruments[v->instrument].arpeggio;
    if (table && song.arpeggios) {
        note += (s8)song.data[song.arpeggios + ARPEGGIO_BYTES * table + v->arpeggio_index];
        v->arpeggio_index = (v->arpeggio_index + 1) & 31;
    }
    s32 base = note_period(note + v->transpose, i);
    if (v->command == BEND || v->command == NO_WANDER) {
        v->bend = (s16)(v->bend - v->param);
        s32 period = base + v->bend;
        if ((v->param > 0 && period <= v->target) || (v->param < 0 && period >= v->target))
            v->bend = (s16)(v->target - base);
    }
    s32 period = base + v->bend;
    const s8* pitch = i[PITCH_WAVE] ? wave(i[PITCH_WAVE]) : 0;
    if (pitch) {
        if (v->pitch_delay) {
            v->pitch_delay--;
        } else {
            period -= pitch[v->pitch_index];
            v->pitch_index = (v->pitch_index + 1) & 127;
            if (!v->pitch_index)
                v->pitch_index = i[PITCH_LOOP] & 127;
        }
    }
    return period;
}

static void play_voice(struct voice* v, unsigned channel)
{
    if (v->command == FILTER_SWITCH)
        set_filter(CIAA_PRA & 2);
    if (!v->instrument)
        return;
    const u8* i = instrument_of(v);
    run_wave_effect(v);
    run_volume(v, i);
    s32 period = voice_period(v, i);
    const u16 paula_period = (u16)(period < SHORTEST_PERIOD ? SHORTEST_PERIOD : period);
    if (is_mixed(channel)) {
        mixer_set(channel - MIXED_CHANNEL, paula_period, v->volume);
        return;
    }
    AUDIO[channel].period = paula_period;
    AUDIO[channel].volume = v->volume;
}

static void next_row(void)
{
    if (--speed_counter > 0)
        return;
    speed_counter = speed_pair & 15;
    speed_pair = (u8)(speed_pair << 4 | speed_pair >> 4);
    new_row = 1;
    if (++row < pattern_length && row < ROWS)
        return;
    row = 0;
    new_position = 1;
    if (++position < song.step_count[subsong])
        return;
    const u8* header = song.data + SUBSONG_HEADERS + 16 * subsong;
    position = header[0] && header[1] < song.step_count[subsong] ? header[1] : 0;
    song_end();
}

static s32 init_sound(void)
{
    silence_channels();
    if (!waves && song.wave_count)
        waves = allocate_chip(WAVE_BYTES * song.wave_count);
    if (!waves)
        waves = (s8*)song.data + song.waves;
    memcpy(waves, song.data + song.waves, WAVE_BYTES * song.wave_count);
    memset(voices, 0, sizeof voices);
    if (song.seven_voices)
        mixer_start();
    memset(instruments, 0, sizeof instruments);
    for (unsigned n = 1; n < MAX_INSTRUMENTS && n <= song.instrument_count; n++) {
        const u8* i = song.data + song.instruments + INSTRUMENT_BYTES * (n - 1);
        instruments[n].arpeggio = i[ARPEGGIO] & 7;
        instruments[n].step = i[EFFECT_STEP];
    }
    unsigned number = globals->sound_number;
    subsong = song.playable[number < song.playable_count ? number : 0];
    const u8* header = song.data + SUBSONG_HEADERS + 16 * subsong;
    speed_counter = header[2];
    speed_pair = (u8)((header[2] & 15) << 4 | (header[2] & 15));
    position = row = 0;
    pattern_length = ROWS;
    new_row = new_position = 1;
    return 0;
}

static s32 end_sound(void)
{
    silence_channels();
    return 0;
}

static s32 interrupt(void)
{
    tick_stamp++;
    for (unsigned channel = 0; channel < song.voice_count; channel++) {
        struct voice* v = &voices[channel];
        if (new_position)
            load_step(v, channel);
        if (new_row) {
            read_row(v, channel);
            song_command(v);
        }
    }
    new_row = new_position = 0;
    for (unsigned channel = 0; channel < song.voice_count; channel++)
        play_voice(&voices[channel], channel);
    start_channels();
    if (song.seven_voices)
        mixer_tick();
    next_row();
    return 0;
}

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, end_sound, interrupt),
    {DTP_SubSongRange, (u32)subsong_range},
    {0, 0},
};
