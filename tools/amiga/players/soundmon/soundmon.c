/* A BP SoundMon player: versions 2 ("V.2", "BPSM") and 3 ("V.3"), sample
   instruments and synth sounds (a looping wave from the module's tables,
   shaped each tick by ADSR, LFO, EG, FX and MOD units). Written from the
   format's public description. One song, no subsongs; a 50 Hz tick. */
#include "player.h"

enum { kInstruments = 15, kRows = 16, kVoices = 4, kWave = 32 };

static const u16 periods[84] = {
    6848, 6464, 6080, 5760, 5440, 5120, 4832, 4576, 4320, 4064, 3840, 3616,
    3424, 3232, 3040, 2880, 2720, 2560, 2416, 2288, 2160, 2032, 1920, 1808,
    1712, 1616, 1520, 1440, 1360, 1280, 1208, 1144, 1080, 1016, 960,  904,
    856,  808,  760,  720,  680,  640,  604,  572,  540,  508,  480,  452,
    428,  404,  380,  360,  340,  320,  302,  286,  270,  254,  240,  226,
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120,  113,
    107,  101,  95,   90,   85,   80,   76,   72,   68,   64,   60,   57,
};

static const s16 vibrato_table[8] = {0, 64, 128, 64, 0, -64, -128, -64};

/* One table-driven unit of a synth sound. */
struct unit {
    u8 control;  /* 0 off, 1 once through the table, else looping */
    u8 table;
    u16 length;
    u8 speed, delay;
};

struct instrument {
    u8 synth;
    u8 volume;
    /* samples */
    const s8 *start, *loop;
    u16 length, loop_length;  /* words */
    /* synth sounds */
    u8 wave;
    u16 wave_length;  /* words */
    u8 lfo_depth;
    struct unit adsr, lfo, eg, fx, mod;
};

struct unit_state {
    u8 control;
    u8 count;
    u16 position;
};

struct voice {
    s8 note;
    u16 period;
    u8 instrument;  /* 1-15, 0 none yet */
    u8 retrigger, use_default;
    u8 volume;
    s8 auto_slide, vibrato;
    u8 arpeggio, auto_arpeggio;
    u8 synth;
    s8 *owned;  /* the wave this voice shapes, 0 when none */
    s8 saved[kWave];
    s8 eg_shown;
    struct unit_state adsr, lfo, eg, fx, mod;
};

static struct {
    u8 version;  /* 2 or 3 */
    u16 steps;
    const u8 *step_table, *patterns;
    s8 *tables;
    u32 table_bytes;
    struct instrument instruments[kInstruments + 1];
} song;

static struct {
    u8 speed, counter;
    u8 arpeggio_counter, vibrato_index;
    u16 step, row;
    s16 jump;  /* the step to go to after this row, -1 none */
    u8 repeat, repeat_set;  /* steps 6 and 7 of version 2: count left, count set */
    struct voice voices[kVoices];
    u8 visited[256];
} play;

static s8 silence[4];

/* Lays the module out as a version with so many tables; 0 when it does not
   hold together. */
static int layout_as(const u8 *module, u32 size, u8 version, u16 tables)
{
    song.version = version;
    song.steps = read_word(module + 30);
    if (song.steps == 0)
        return 0;
    u32 at = 512 + (u32)song.steps * 16;
    if (at > size)
        return 0;
    u16 patterns = 0;
    for (u16 i = 0; i < song.steps * 4; i++) {
        const u16 pattern = read_word(module + 512 + 4 * (u32)i);
        if (pattern == 0)
            return 0;
        if (pattern > patterns)
            patterns = pattern;
    }
    song.step_table = module + 512;
    song.patterns = module + at;
    at += (u32)patterns * 48;
    song.tables = (s8 *)(module + at);
    song.table_bytes = (u32)tables * 64;
    at += song.table_bytes;
    for (int i = 1; i <= kInstruments; i++) {
        const u8 *p = module + 32 + 32 * (i - 1);
        struct instrument *in = &song.instruments[i];
        memset(in, 0, sizeof *in);
        if (p[0] == 0xFF) {
            in->synth = 1;
            in->wave = p[1];
            in->wave_length = read_word(p + 2);
            in->adsr = (struct unit){p[4], p[5], read_word(p + 6), p[8], 0};
            if (song.version == 3) {
                in->lfo = (struct unit){p[9], p[10], read_word(p + 12), p[15], p[14]};
                in->lfo_depth = p[11];
                in->eg = (struct unit){p[16], p[17], read_word(p + 18), p[21], p[20]};
                in->fx = (struct unit){p[22], 0, 0, p[23], p[24]};
                in->mod = (struct unit){p[25], p[26], read_word(p + 30), p[27], p[28]};
                in->volume = p[29];
            } else {
                in->lfo = (struct unit){p[9], p[10], read_word(p + 12), p[16], p[15]};
                in->lfo_depth = p[11];
                in->eg = (struct unit){p[17], p[18], read_word(p + 20), p[24], p[23]};
                in->fx = (struct unit){0, 0, 0, 1, 0};
                in->mod = (struct unit){0, 0, 0, 1, 0};
                in->volume = p[25];
            }
            if ((u32)in->wave * 64 + 2 * (u32)in->wave_length > (u32)tables * 64)
                return 0;
        } else {
            in->length = read_word(p + 24);
            const u16 loop_start = read_word(p + 26);
            in->loop_length = read_word(p + 28);
            in->volume = p[31] > 64 || p[30] ? 64 : p[31];
            if (in->length == 0)
                continue;
            in->start = (const s8 *)(module + at);
            at += 2 * (u32)in->length;
            if (at > size)
                return 0;
            if (loop_start >= 2 * (u32)in->length)
                in->loop_length = 1;
            else if (loop_start + 2 * (u32)in->loop_length > 2 * (u32)in->length)
                in->loop_length = (u16)((2 * (u32)in->length - loop_start) / 2);
            in->loop = in->start + loop_start;
        }
    }
    return at <= size;
}

/* "V.2" and "V.3" give their table count; the oldest tag, "BPSM", is read
   as version 2 without tables, else as version 3 with the count. */
int player_layout(const u8 *module, u32 size)
{
    if (size < 512)
        return 0;
    const u8 *tag = module + 26;
    if (tag[0] == 'V' && tag[1] == '.' && (tag[2] == '2' || tag[2] == '3'))
        return layout_as(module, size, (u8)(tag[2] - '0'), tag[3]);
    if (tag[0] == 'B' && tag[1] == 'P' && tag[2] == 'S' && tag[3] == 'M')
        return layout_as(module, size, 2, 0) || layout_as(module, size, 3, tag[3]);
    return 0;
}

/* The owned wave back as it was; the voice owns none after. */
static void release_wave(struct voice *v)
{
    if (v->owned)
        memcpy(v->owned, v->saved, kWave);
    v->owned = 0;
}

static s32 init_sound(void)
{
    for (int n = 0; n < kVoices; n++)
        release_wave(&play.voices[n]);
    memset(&play, 0, sizeof play);
    play.speed = 6;
    play.counter = 1;
    play.arpeggio_counter = 1;
    play.jump = -1;
    play.visited[0] = 1;
    set_filter(0);
    silence_channels();
    return 0;
}

static s32 end_sound(void)
{
    for (int n = 0; n < kVoices; n++)
        release_wave(&play.voices[n]);
    silence_channels();
    return 0;
}

static u16 note_period(s16 note)
{
    note += 35;
    if (note < 0)
        note = 0;
    if (note > 83)
        note = 83;
    return periods[note];
}

/* A unit's table entry; past the tables, 0. */
static s8 table_value(u8 table, u16 position)
{
    const u32 at = (u32)table * 64 + position;
    return at < song.table_bytes ? song.tables[at] : 0;
}

/* Advances a unit's table position after use; a unit played once stops at the end. */
static void advance(struct unit_state *s, const struct unit *u)
{
    if (++s->position >= u->length) {
        s->position = 0;
        if (s->control == 1)
            s->control = 0;
    }
}

/* Whether a running unit's turn has come: its counter reloads with its speed. */
static int unit_due(struct unit_state *s, const struct unit *u)
{
    if (!s->control || --s->count != 0)
        return 0;
    s->count = u->speed;
    return 1;
}

static u16 adsr_volume(s8 t, u8 volume)
{
    return (u16)(multiply_signed((s16)(((s16)t + 128) >> 2), volume) >> 6);
}

static void restart_adsr(struct voice *v)
{
    v->adsr.position = 0;
    v->adsr.count = 1;
    if (!v->adsr.control)
        v->adsr.control = 1;
}

/* ---- per-tick effects ---- */

static void tick_effects(void)
{
    play.arpeggio_counter = (play.arpeggio_counter - 1) & 3;
    play.vibrato_index = (play.vibrato_index + 1) & 7;
    for (int n = 0; n < kVoices; n++) {
        struct voice *v = &play.voices[n];
        v->period += v->auto_slide;
        u16 out = v->period;
        if (v->vibrato)
            out += divide_signed(vibrato_table[play.vibrato_index], v->vibrato);
        AUDIO[n].period = out;
        if (v->arpeggio || v->auto_arpeggio) {
            s16 note = v->note;
            if (play.arpeggio_counter == 0)
                note += (v->arpeggio >> 4) + (v->auto_arpeggio >> 4);
            else if (play.arpeggio_counter == 1)
                note += (v->arpeggio & 15) + (v->auto_arpeggio & 15);
            v->period = note_period(note);
            AUDIO[n].period = v->period;
        }
    }
}

/* Moves each of 32 wave bytes by step towards its target. */
static void move_towards(s8 *live, const s8 *target, int backwards, u8 step)
{
    for (int i = 0; i < kWave; i++) {
        const s8 x = target[backwards ? kWave - 1 - i : i];
        if (x < live[i])
            live[i] = (s8)(live[i] - step);
        else if (x > live[i])
            live[i] = (s8)(live[i] + step);
    }
}

/* Whether the table after a wave is one of the module's. */
static int next_table(const s8 *live)
{
    return (u32)(live - song.tables) + 64 + kWave <= song.table_bytes;
}

static void run_fx(struct voice *v, const struct instrument *in)
{
    s8 *live = v->owned;
    if (!v->fx.control)
        return;
    /* The delay first; averaging then runs every FX-speed ticks, the others every tick. */
    if (v->fx.count && --v->fx.count)
        return;
    if (v->fx.control == 1)
        v->fx.count = in->fx.speed;
    switch (v->fx.control) {
    case 1: {  /* averaging: a running two-point filter */
        s16 previous = live[0];
        for (int i = 0; i < kWave - 1; i++) {
            previous = (s16)((previous + live[i + 1]) >> 1);
            live[i] = (s8)previous;
        }
        break;
    }
    case 2:
        move_towards(live, v->saved, 1, in->fx.speed);
        break;
    case 3:
    case 5:
        move_towards(live, v->saved, 0, in->fx.speed);
        break;
    case 4:
        if (next_table(live))
            move_towards(live, live + 64, 0, in->fx.speed);
        break;
    case 6:
        if (next_table(live))
            memcpy(live, live + 64, kWave);
        v->fx.control = 0;
        break;
    }
}

static void run_eg(struct voice *v, const struct instrument *in)
{
    if (!unit_due(&v->eg, &in->eg))
        return;
    const s8 shown = (s8)(((s16)table_value(in->eg.table, v->eg.position) + 128) >> 3);
    for (int i = v->eg_shown; i < shown; i++)
        v->owned[i] = (s8)-v->saved[i];
    for (int i = shown; i < v->eg_shown; i++)
        v->owned[i] = v->saved[i];
    v->eg_shown = shown;
    advance(&v->eg, &in->eg);
}

static void synth_units(void)
{
    for (int n = 0; n < kVoices; n++) {
        struct voice *v = &play.voices[n];
        if (!v->synth)
            continue;
        const struct instrument *in = &song.instruments[v->instrument];
        if (unit_due(&v->adsr, &in->adsr)) {
            AUDIO[n].volume = adsr_volume(table_value(in->adsr.table, v->adsr.position), v->volume);
            advance(&v->adsr, &in->adsr);
        }
        if (unit_due(&v->lfo, &in->lfo)) {
            s16 t = table_value(in->lfo.table, v->lfo.position);
            if (in->lfo_depth)
                t = divide_signed(t, in->lfo_depth);
            AUDIO[n].period = (u16)(v->period + t);
            advance(&v->lfo, &in->lfo);
        }
        if (!v->owned)
            continue;
        run_eg(v, in);
        run_fx(v, in);
        if (unit_due(&v->mod, &in->mod)) {
            v->owned[kWave] = table_value(in->mod.table, v->mod.position);
            advance(&v->mod, &in->mod);
        }
    }
}

/* ---- rows ---- */

static void row_effect(int n, struct voice *v, u8 option, u8 param)
{
    switch (option) {
    case 0x0:
        v->arpeggio = param;
        break;
    case 0x1:
        v->volume = param > 64 ? 64 : param;
        v->use_default = 0;
        if (song.version == 2 || !v->synth)
            AUDIO[n].volume = v->volume;
        break;
    case 0x2:
        if (param)
            play.speed = play.counter = param;
        break;
    case 0x3:
        set_filter(param != 0);
        break;
    case 0x4:
        v->period -= param;
        v->arpeggio = 0;
        break;
    case 0x5:
        v->period += param;
        v->arpeggio = 0;
        break;
    case 0x6:
        if (song.version == 3)
            v->vibrato = (s8)param;
        else if (play.repeat == 0)
            play.repeat = play.repeat_set = param;
        break;
    case 0x7:
        if (song.version == 3) {
            play.jump = param;
        } else if (play.repeat && --play.repeat) {
            /* Long repeats back stand for playing forever. */
            if (play.repeat_set == 254 || (play.repeat_set >= 15 && param <= play.step))
                if (play.repeat + 1 == play.repeat_set)
                    song_end();
            play.jump = param;
        }
        break;
    case 0x8:
        v->auto_slide = (s8)param;
        break;
    case 0x9:
        v->auto_arpeggio = param;
        if (song.version == 3)
            restart_adsr(v);
        break;
    case 0xB:
        v->fx.control = param;
        break;
    case 0xD:
        v->auto_arpeggio = param;
        v->fx.control ^= 1;
        restart_adsr(v);
        break;
    case 0xE:
        v->auto_arpeggio = param;
        restart_adsr(v);
        break;
    case 0xF:
        v->auto_arpeggio = param;
        break;
    }
}

static void read_row(void)
{
    const u8 *step = song.step_table + 16 * (u32)play.step;
    for (int n = 0; n < kVoices; n++) {
        struct voice *v = &play.voices[n];
        const u8 *entry = step + 4 * n;
        const u8 *cell = song.patterns + 48 * (u32)(read_word(entry) - 1) + 3 * play.row;
        const s8 note = (s8)cell[0];
        const u8 option = cell[1] & 15, param = cell[2];
        if (note) {
            v->auto_slide = 0;
            v->auto_arpeggio = 0;
            v->vibrato = 0;
            v->note = note;
            if (!(option == 0xA && (param >> 4)))
                v->note = (s8)(note + (s8)entry[3]);
            v->period = note_period(v->note);
            if (option < 0xD) {
                v->retrigger = 1;
                v->use_default = 1;
                s16 instrument = cell[1] >> 4;
                if (!instrument)
                    instrument = v->instrument;
                if (!(option == 0xA && (param & 15))) {
                    const s16 transposed = (s16)(instrument + (s8)entry[2]);
                    if (transposed >= 1 && transposed <= kInstruments)
                        instrument = transposed;
                }
                v->instrument = (u8)instrument;
            }
        }
        row_effect(n, v, option, param);
    }
}

/* The next row, or the jump's step; a step played before ends the song,
   except while a repeat runs. */
static void next_position(void)
{
    const int jumped = play.jump >= 0;
    if (jumped) {
        play.step = (u16)play.jump < song.steps ? (u16)play.jump : 0;
        play.jump = -1;
        play.row = 0;
    } else if (++play.row < kRows) {
        return;
    } else {
        play.row = 0;
        play.step = play.step + 1 < song.steps ? play.step + 1 : 0;
    }
    if (play.visited[play.step] && !play.repeat) {
        memset(play.visited, 0, sizeof play.visited);
        song_end();
    }
    play.visited[play.step] = 1;
}

static void start_sample(int n, struct voice *v, const struct instrument *in)
{
    v->synth = 0;
    v->lfo.control = 0;
    v->owned = 0;
    struct audio_channel *a = &AUDIO[n];
    a->volume = v->volume;
    if (!in->length)
        return;
    a->location = in->start;
    a->length = in->length;
    DMACON = DMA_SET | DMA_MASTER | (u16)(1 << n);
    if (in->loop_length > 1) {
        a->location = in->loop;
        a->length = in->loop_length;
    } else {
        a->location = silence;
        a->length = 1;
    }
}

static void start_unit(struct unit_state *s, const struct unit *u)
{
    s->control = u->control;
    s->position = 0;
    s->count = (u8)(u->delay + 1);
}

static void start_synth(int n, struct voice *v, const struct instrument *in)
{
    v->synth = 1;
    start_unit(&v->adsr, &in->adsr);
    v->adsr.count = 1;
    start_unit(&v->lfo, &in->lfo);
    start_unit(&v->eg, &in->eg);
    start_unit(&v->fx, &in->fx);
    start_unit(&v->mod, &in->mod);
    v->eg_shown = 0;
    s8 *wave = song.tables + 64 * (u32)in->wave;
    struct audio_channel *a = &AUDIO[n];
    a->location = wave;
    a->length = in->wave_length;
    DMACON = DMA_SET | DMA_MASTER | (u16)(1 << n);
    if (in->adsr.control)
        a->volume = adsr_volume(table_value(in->adsr.table, 0), v->volume);
    else
        a->volume = v->volume;
    if (in->eg.control || in->fx.control || in->mod.control) {
        memcpy(v->saved, wave, kWave);
        v->owned = wave;
    }
}

static void start_sounds(void)
{
    for (int n = 0; n < kVoices; n++) {
        struct voice *v = &play.voices[n];
        if (!v->retrigger)
            continue;
        v->retrigger = 0;
        release_wave(v);
        DMACON = (u16)(1 << n);
        AUDIO[n].period = v->period;
        if (!v->instrument)
            continue;
        const struct instrument *in = &song.instruments[v->instrument];
        if (v->use_default)
            v->volume = in->volume;
        if (in->synth)
            start_synth(n, v, in);
        else
            start_sample(n, v, in);
    }
}

static s32 interrupt(void)
{
    tick_effects();
    synth_units();
    if (--play.counter == 0) {
        play.counter = play.speed;
        read_row();
        next_position();
        start_sounds();
    }
    return 0;
}

static const char name[] = "SoundMon";
static const char creator[] = "BP SoundMon 2 and 3, Velmora's own player";

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, end_sound, interrupt),
    {0, 0},
};
