/* A Sonic Arranger player: "SOARV1.0" modules (chunks STBL, OVTB, NTBL,
   INST, SD8B, SYWT, SYAR, SYAF), subsongs, synth instruments (a wave
   shaped by a synth effect) and sample instruments, ADSR volume and AMF
   pitch tables, vibrato, portamento, arpeggio tables and the row effects.
   Written from what is publicly known of the format. */
#include "player.h"

enum {
    kVoices = 4,
    kWave = 128,
    kInstrumentBytes = 152,
    kMaxSubsongs = 64,
    kMaxPositions = 1024,
    kMaxSamples = 64,
    kNoteOff = 0x7F,
};

/* Periods of notes 1-108: nine octaves, from four below 856 to one above 113. */
static u16 note_period(s16 note)
{
    static const u16 octave[12] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453};
    if (note < 1)
        note = 1;
    if (note > 108)
        note = 108;
    note -= 1;
    u16 shift = 0;
    while (note >= 12) {
        note -= 12;
        shift++;
    }
    const u16 base = octave[note];
    return shift <= 4 ? (u16)(base << (4 - shift)) : (u16)((base + (1 << (shift - 5))) >> (shift - 4));
}

/* A table that steps every `delay` ticks through `length` entries, then
   loops the last `repeat` of them or stays on the last. */
struct table_unit {
    u16 table, delay, length, repeat;
};

struct instrument {
    u16 synth;
    u16 wave;                       /* waveform or sample number */
    u16 length, repeat;             /* words */
    u16 volume;
    s16 fine_tune;
    u16 portamento;
    u16 vibrato_delay, vibrato_speed, vibrato_level;
    struct table_unit amf, adsr;
    u16 sustain_point, sustain_delay;
    u16 effect, effect_arg1, effect_arg2, effect_arg3, effect_delay;
    const u8 *arpeggios;            /* three of 16 bytes: loop start, length, 14 offsets */
};

static struct {
    const u8 *subsongs, *positions, *rows;
    u32 subsong_count, position_count, row_count;
    const u8 *instruments;
    u32 instrument_count;
    const s8 *samples[kMaxSamples];
    u32 sample_bytes[kMaxSamples];
    u32 sample_count;
    const s8 *waves;
    u32 wave_count;
    const u8 *adsr, *amf;
    u32 adsr_count, amf_count;
    u16 playable[kMaxSubsongs];
    u16 playable_count;
} song;

struct unit_state {
    u16 position, count;
};

struct voice {
    const u8 *position;             /* this voice's 4 bytes of the position */
    struct instrument in;
    u8 has_instrument;
    s16 note;                       /* with the transpose */
    u16 period;                     /* the portamento's, without the tick's offsets */
    u16 target;
    u16 portamento;
    s16 slide, slide_speed;
    s16 volume, volume_slide;
    u8 arpeggio, arpeggio_position;
    struct unit_state adsr, amf;
    u16 sustain;
    u16 vibrato_delay, vibrato_speed, vibrato_level;
    u8 vibrato_position;
    u16 effect_count, effect_position;
    s8 wave[kWave];
    struct pending_loop loop;
};

static struct {
    u16 speed, counter, track_length;
    u16 first, last, restart;
    u16 position, row;
    s16 jump;                       /* position after this row, -1 none */
    u8 started;                     /* the first row read */
    u16 master;                     /* 0-64 */
    u16 noise;
    u16 dma;
    u8 visited[kMaxPositions / 8];
    struct voice voices[kVoices];
} play;

static s8 silence[4];
static int tag_at(const u8 *p, const char *tag)
{
    for (int i = 0; i < 4; i++)
        if (p[i] != (u8)tag[i])
            return 0;
    return 1;
}

/* A chunk "TAG" + count + count entries of `entry` bytes at *at: its
   entries, *at past it; 0 when it is not there or does not fit. */
static const u8 *chunk(const u8 *module, u32 size, u32 *at, const char *tag, u32 entry, u32 *count)
{
    if (*at + 8 > size || !tag_at(module + *at, tag))
        return 0;
    *count = read_long(module + *at + 4);
    const u8 *entries = module + *at + 8;
    if (*count > (size - *at - 8) / (entry ? entry : 1))
        return 0;
    *at += 8 + *count * entry;
    return entries;
}

/* The sample chunk, its data after the lengths (with or without 38 bytes
   of information ahead of them), ending where the waveforms begin. */
static int lay_out_samples(const u8 *module, u32 size, u32 *at)
{
    if (*at + 8 > size || !tag_at(module + *at, "SD8B"))
        return 0;
    const u32 count = read_long(module + *at + 4);
    if (count > kMaxSamples)
        return 0;
    static const u8 info[2] = {38, 0};
    for (int k = 0; k < 2; k++) {
        u32 p = *at + 8 + count * info[k];
        if (p + 4 * count > size)
            continue;
        u32 data = p + 4 * count;
        for (u32 i = 0; i < count && data <= size; i++) {
            song.samples[i] = (const s8 *)(module + data);
            song.sample_bytes[i] = read_long(module + p + 4 * i);
            data += song.sample_bytes[i] > size ? size : song.sample_bytes[i];
        }
        if (data + 4 <= size && tag_at(module + data, "SYWT")) {
            song.sample_count = count;
            *at = data;
            return 1;
        }
    }
    return 0;
}

static void read_instrument(struct instrument *in, const u8 *p)
{
    in->synth = read_word(p);
    in->wave = read_word(p + 2);
    in->length = read_word(p + 4);
    in->repeat = read_word(p + 6);
    in->volume = read_word(p + 16);
    in->fine_tune = (s16)read_word(p + 18);
    in->portamento = read_word(p + 20);
    in->vibrato_delay = read_word(p + 22);
    in->vibrato_speed = read_word(p + 24);
    in->vibrato_level = read_word(p + 26);
    in->amf = (struct table_unit){read_word(p + 28), read_word(p + 30), read_word(p + 32), read_word(p + 34)};
    in->adsr = (struct table_unit){read_word(p + 36), read_word(p + 38), read_word(p + 40), read_word(p + 42)};
    in->sustain_point = read_word(p + 44);
    in->sustain_delay = read_word(p + 46);
    in->effect_arg1 = read_word(p + 64);
    in->effect = read_word(p + 66);
    in->effect_arg2 = read_word(p + 68);
    in->effect_arg3 = read_word(p + 70);
    in->effect_delay = read_word(p + 72);
    in->arpeggios = p + 74;
    if (in->volume > 64)
        in->volume = 64;
}

/* Whether an instrument's waves and tables are in the module. */
static int instrument_fits(const struct instrument *in)
{
    if (in->synth ? in->wave >= song.wave_count || in->length > kWave / 2
                  : in->wave >= song.sample_count ||
                        2 * ((u32)in->length + in->repeat) > song.sample_bytes[in->wave])
        return 0;
    if (in->adsr.length && (in->adsr.table >= song.adsr_count || in->adsr.length > 128))
        return 0;
    if (in->amf.length && (in->amf.table >= song.amf_count || in->amf.length > 128))
        return 0;
    return in->adsr.repeat <= in->adsr.length && in->amf.repeat <= in->amf.length;
}

int player_layout(const u8 *module, u32 size)
{
    static const char magic[8] = "SOARV1.0";
    if (size < 16)
        return 0;
    for (int i = 0; i < 8; i++)
        if (module[i] != (u8)magic[i])
            return 0;
    u32 at = 8;
    if (!(song.subsongs = chunk(module, size, &at, "STBL", 12, &song.subsong_count)) ||
        !(song.positions = chunk(module, size, &at, "OVTB", 16, &song.position_count)) ||
        !(song.rows = chunk(module, size, &at, "NTBL", 4, &song.row_count)) ||
        !(song.instruments = chunk(module, size, &at, "INST", kInstrumentBytes, &song.instrument_count)) ||
        !lay_out_samples(module, size, &at) ||
        !(song.waves = (const s8 *)chunk(module, size, &at, "SYWT", kWave, &song.wave_count)) ||
        !(song.adsr = chunk(module, size, &at, "SYAR", 128, &song.adsr_count)) ||
        !(song.amf = chunk(module, size, &at, "SYAF", 128, &song.amf_count)))
        return 0;
    if (song.position_count == 0 || song.position_count > kMaxPositions)
        return 0;
    for (u32 i = 0; i < song.instrument_count; i++) {
        struct instrument in;
        read_instrument(&in, song.instruments + i * kInstrumentBytes);
        if (!instrument_fits(&in))
            return 0;
    }
    song.playable_count = 0;
    for (u32 i = 0; i < song.subsong_count && song.playable_count < kMaxSubsongs; i++) {
        const u8 *s = song.subsongs + 12 * i;
        const u16 first = read_word(s + 4), last = read_word(s + 6);
        if (first <= last && last < song.position_count)
            song.playable[song.playable_count++] = (u16)i;
    }
    last_subsong = (u16)(song.playable_count - 1);
    return song.playable_count != 0;
}

/* ---- positions and rows ---- */

static void mark_visited(u16 position)
{
    play.visited[position >> 3] |= (u8)(1 << (position & 7));
}

static int visited(u16 position)
{
    return play.visited[position >> 3] & (1 << (position & 7));
}

static void enter_position(void)
{
    const u8 *p = song.positions + 16 * (u32)play.position;
    for (int n = 0; n < kVoices; n++)
        play.voices[n].position = p + 4 * n;
}

/* On to the next row, or the jump's position; coming back to a position
   played before ends the song. */
static void next_row(void)
{
    if (play.jump < 0 && ++play.row < play.track_length)
        return;
    play.row = 0;
    u16 to = play.jump >= 0 ? (u16)play.jump : (u16)(play.position + 1);
    play.jump = -1;
    if (to > play.last || to >= song.position_count)
        to = play.restart <= play.last ? play.restart : play.first;
    if (visited(to)) {
        memset(play.visited, 0, sizeof play.visited);
        song_end();
    }
    mark_visited(to);
    play.position = to;
    enter_position();
}

static void start_unit(struct unit_state *s, const struct table_unit *u)
{
    s->position = 0;
    s->count = u->delay ? u->delay : 1;
}

/* A new note on the voice: the instrument's wave or sample from the start. */
static void start_note(int n, struct voice *v)
{
    const struct instrument *in = &v->in;
    v->target = note_period(v->note);
    if (!v->portamento || !v->period)
        v->period = v->target;  /* else it glides from where it is */
    v->arpeggio_position = 0;
    start_unit(&v->adsr, &in->adsr);
    start_unit(&v->amf, &in->amf);
    v->sustain = in->sustain_delay;
    v->vibrato_delay = in->vibrato_delay;
    v->vibrato_speed = in->vibrato_speed;
    v->vibrato_level = in->vibrato_level;
    v->vibrato_position = 0;
    v->effect_count = in->effect_delay ? in->effect_delay : 1;
    v->effect_position = in->effect_arg2;
    struct audio_channel *a = &AUDIO[n];
    DMACON = (u16)(1 << n);
    if (in->synth) {
        memcpy(v->wave, song.waves + kWave * (u32)in->wave, kWave);
        v->loop.location = v->wave;
        v->loop.length = in->length ? in->length : 1;
        a->location = v->loop.location;
        a->length = v->loop.length;
    } else {
        const s8 *sample = song.samples[in->wave];
        a->location = sample;
        a->length = (u16)(in->length + in->repeat) ? (u16)(in->length + in->repeat) : 1;
        v->loop.location = in->repeat > 1 ? sample + 2 * (u32)in->length : silence;
        v->loop.length = in->repeat > 1 ? in->repeat : 1;
    }
    v->loop.pending = 1;
    play.dma |= (u16)(1 << n);
}

static void stop_voice(int n, struct voice *v)
{
    DMACON = (u16)(1 << n);
    AUDIO[n].volume = 0;
    v->has_instrument = 0;
    v->loop.pending = 0;
}

static void row_effect(struct voice *v, u8 effect, u8 arg)
{
    switch (effect) {
    case 0x1:
        v->slide_speed = (s8)arg;
        break;
    case 0x2:
        start_unit(&v->adsr, &v->in.adsr);
        v->sustain = v->in.sustain_delay;
        break;
    case 0x4:
        v->vibrato_delay = 0;
        v->vibrato_speed = (u16)((arg >> 4) << 2);
        v->vibrato_level = (u16)((arg & 15) << 4);
        break;
    case 0x6:
        play.master = arg > 64 ? 64 : arg;
        break;
    case 0x7:
        v->portamento = arg;
        break;
    case 0x8:
        v->portamento = 0;
        v->period = v->target;
        break;
    case 0x9:
        if (arg)
            play.track_length = arg;
        break;
    case 0xA:
        v->volume_slide = (s8)arg;
        break;
    case 0xB:
        play.jump = arg;
        break;
    case 0xC:
        v->volume = arg > 64 ? 64 : arg;
        break;
    case 0xD:
        play.jump = (s16)(play.position + 1);
        break;
    case 0xE:
        set_filter(arg != 0);
        break;
    case 0xF:
        if (arg)
            play.speed = play.counter = arg;
        break;
    }
}

static void read_row(int n, struct voice *v)
{
    const u32 index = read_word(v->position) + (u32)play.row;
    if (index >= song.row_count)
        return;
    const u8 *r = song.rows + 4 * index;
    const u8 note = r[0], flags = r[2], arg = r[3];
    const u8 effect = flags & 15;
    if (note >= kNoteOff) {
        stop_voice(n, v);
    } else if (note) {
        s16 number = r[1];
        if (number && !(flags & 0x80))
            number = (s16)(number + (s8)v->position[2]);
        if (number >= 1 && (u32)number <= song.instrument_count) {
            read_instrument(&v->in, song.instruments + kInstrumentBytes * (u32)(number - 1));
            v->has_instrument = 1;
            v->volume = (s16)v->in.volume;
            v->portamento = v->in.portamento;
        }
        v->note = (s16)note;
        if (!(flags & 0x40))
            v->note = (s16)(v->note + (s8)v->position[3]);
        v->arpeggio = (flags >> 4) & 3;
        v->volume_slide = 0;
        v->slide_speed = 0;
        v->slide = 0;
        if (effect == 0x7 && v->has_instrument && v->period) {
            /* glides to the note on the sound that plays */
            v->portamento = arg;
            v->target = note_period(v->note);
        } else if (v->has_instrument) {
            start_note(n, v);
        }
    }
    row_effect(v, effect, arg);
}

/* ---- each tick ---- */

/* Steps a table unit: its position after this tick's value. */
static void step_unit(struct unit_state *s, const struct table_unit *u, u16 *sustain, u16 sustain_point)
{
    if (--s->count)
        return;
    s->count = u->delay ? u->delay : 1;
    if (sustain && *sustain && s->position == sustain_point) {
        --*sustain;
        return;
    }
    if (s->position + 1 < u->length)
        s->position++;
    else if (u->repeat)
        s->position = (u16)(u->length - u->repeat);
}

static s16 vibrato(struct voice *v)
{
    static const u8 sine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                                255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};
    if (!v->vibrato_speed || !v->vibrato_level)
        return 0;
    if (v->vibrato_delay) {
        v->vibrato_delay--;
        return 0;
    }
    const u8 p = v->vibrato_position;
    v->vibrato_position = (u8)(p + v->vibrato_speed);
    const s16 value = (s16)(multiply_signed(sine[(p >> 2) & 31], (s16)v->vibrato_level) >> 12);
    return p & 0x80 ? (s16)-value : value;
}

static u16 voice_period(struct voice *v)
{
    if (v->portamento && v->period != v->target) {
        if (v->period < v->target)
            v->period = v->period + v->portamento < v->target ? (u16)(v->period + v->portamento) : v->target;
        else
            v->period = v->period > v->target + v->portamento ? (u16)(v->period - v->portamento) : v->target;
    } else {
        v->period = v->target;
    }
    s32 period = v->period;
    if (v->arpeggio) {
        const u8 *t = v->in.arpeggios + 16 * (v->arpeggio - 1);
        const u8 length = t[1] > 14 ? 14 : t[1];
        if (length) {
            if (v->arpeggio_position >= length)
                v->arpeggio_position = t[0] < length ? t[0] : 0;
            const s8 offset = (s8)t[2 + v->arpeggio_position++];
            period = note_period((s16)(v->note + offset));
            if (v->portamento)
                period += (s32)v->period - v->target;
        }
    }
    period -= v->in.fine_tune;
    v->slide = (s16)(v->slide + v->slide_speed);
    period += v->slide;
    period += vibrato(v);
    if (v->in.amf.length) {
        period += (s8)song.amf[128 * (u32)v->in.amf.table + v->amf.position];
        step_unit(&v->amf, &v->in.amf, 0, 0);
    }
    if (period < 113)
        period = 113;
    if (period > 13696)
        period = 13696;
    return (u16)period;
}

static u16 voice_volume(struct voice *v)
{
    v->volume = (s16)(v->volume + v->volume_slide);
    if (v->volume < 0)
        v->volume = 0;
    if (v->volume > 64)
        v->volume = 64;
    s16 volume = v->volume;
    if (v->in.adsr.length) {
        const u8 level = song.adsr[128 * (u32)v->in.adsr.table + v->adsr.position];
        volume = (s16)(multiply_signed(volume, level > 64 ? 64 : level) >> 6);
        step_unit(&v->adsr, &v->in.adsr, &v->sustain, v->in.sustain_point);
    }
    return (u16)(multiply_signed(volume, (s16)play.master) >> 6);
}

/* The range of wave bytes a synth effect works on. */
static void effect_range(const struct instrument *in, u16 *from, u16 *to)
{
    *from = in->effect_arg2 < kWave ? in->effect_arg2 : kWave - 1;
    *to = in->effect_arg3 < kWave ? in->effect_arg3 : kWave - 1;
    if (*to < *from)
        *to = *from;
}

/* The next byte of the range, round to its start. */
static u16 walk(struct voice *v, u16 from, u16 to)
{
    const u16 at = v->effect_position < from || v->effect_position > to ? from : v->effect_position;
    v->effect_position = at < to ? (u16)(at + 1) : from;
    return at;
}

static const s8 *other_wave(u16 number)
{
    return number < song.wave_count ? song.waves + kWave * (u32)number : 0;
}

static void synth_effect(struct voice *v)
{
    const struct instrument *in = &v->in;
    if (!in->synth || !in->effect || --v->effect_count)
        return;
    v->effect_count = in->effect_delay ? in->effect_delay : 1;
    u16 from, to;
    effect_range(in, &from, &to);
    s8 *w = v->wave;
    const s8 *original = song.waves + kWave * (u32)in->wave;
    const s8 *source = other_wave(in->effect_arg1);
    switch (in->effect) {
    case 1: {  /* wave negator */
        const u16 at = walk(v, from, to);
        w[at] = (s8)-w[at];
        break;
    }
    case 3:  /* rotate vertical */
        for (u16 i = from; i <= to; i++)
            w[i] = (s8)(w[i] + (s8)in->effect_arg1);
        break;
    case 4: {  /* rotate horizontal */
        const s8 first = w[from];
        for (u16 i = from; i < to; i++)
            w[i] = w[i + 1];
        w[to] = first;
        break;
    }
    case 5:  /* alien voice */
        if (source)
            for (u16 i = from; i <= to; i++)
                w[i] = (s8)(w[i] + source[i]);
        break;
    case 6: {  /* poly negator */
        const u16 at = walk(v, from, to);
        const u16 before = at > from ? (u16)(at - 1) : to;
        w[before] = original[before];
        w[at] = (s8)-original[at];
        break;
    }
    case 9:  /* metamorph */
        if (source)
            for (u16 i = from; i <= to; i++)
                w[i] = (s8)(w[i] + (w[i] < source[i]) - (w[i] > source[i]));
        break;
    case 12: {  /* noise */
        const u16 at = walk(v, from, to);
        play.noise = (u16)(play.noise * 5 + 0x3619);
        w[at] = (s8)(play.noise >> 8);
        break;
    }
    case 13:  /* low pass */
        for (u16 i = from; i < to; i++)
            w[i] = (s8)(((s16)w[i] + w[i + 1]) >> 1);
        break;
    }
}

static s32 init_sound(void)
{
    u16 number = globals->sound_number;
    if (number >= song.playable_count)
        number = 0;
    const u8 *s = song.subsongs + 12 * (u32)song.playable[number];
    memset(&play, 0, sizeof play);
    play.speed = read_word(s) ? read_word(s) : 6;
    play.track_length = read_word(s + 2) ? read_word(s + 2) : 64;
    play.first = read_word(s + 4);
    play.last = read_word(s + 6);
    play.restart = read_word(s + 8);
    const u16 tempo = read_word(s + 10);
    if (tempo >= 11)
        globals->timer = divide_unsigned(709379, tempo);
    play.counter = 1;
    play.jump = -1;
    play.master = 64;
    play.position = play.first;
    mark_visited(play.position);
    enter_position();
    set_filter(0);
    silence_channels();
    return 0;
}

static s32 interrupt(void)
{
    for (int n = 0; n < kVoices; n++)
        write_pending_loop(&AUDIO[n], &play.voices[n].loop);
    if (--play.counter == 0) {
        play.counter = play.speed;
        if (play.started)
            next_row();
        play.started = 1;
        for (int n = 0; n < kVoices; n++)
            read_row(n, &play.voices[n]);
    }
    for (int n = 0; n < kVoices; n++) {
        struct voice *v = &play.voices[n];
        if (!v->has_instrument)
            continue;
        synth_effect(v);
        AUDIO[n].period = voice_period(v);
        AUDIO[n].volume = voice_volume(v);
    }
    if (play.dma) {
        DMACON = DMA_SET | DMA_MASTER | play.dma;
        play.dma = 0;
    }
    return 0;
}

static const char name[] = "SonicArranger";
static const char creator[] = "Sonic Arranger, Velmora's own player";

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, player_end_sound, interrupt),
    {DTP_SubSongRange, (u32)subsong_range},
    {0, 0},
};
