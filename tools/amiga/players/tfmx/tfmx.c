/* A TFMX player for 1.5, Pro and 7V songs: an "mdat" file (song, patterns and
   macros) with its "smpl" file of sample data beside it, or both in one
   "TFHD" file. Written from the format description. Eight tracks play
   patterns; a pattern note starts a macro, the voice's program, on one of
   the voices. Every offset read from the files is checked: outside them a
   pattern reads as its end and a macro as its stop. Of a 7-voice song's
   voices the first three have Paula's channels and the other four are mixed
   into the fourth. */
#include "mixer.h"
#include "player.h"

static const char name[] = "TFMX (Velmora)";
static const char creator[] = "Velmora, from the TFMX format description";

enum {
    HEADER = 0x200,
    TRACKS = 8,
    PAULA_VOICES = 4,
    VOICES = 7,
    SONGS = 32,
    STEP_BYTES = 16,
    MAX_STEPS_A_TICK = 64,   /* command steps and pattern ends, against endless jumps */
    MAX_ENTRIES = 64,        /* pattern entries of one track in a tick */
    MAX_INSTRUCTIONS = 32,   /* macro instructions of one voice in a tick */
    UNLOCKED = -1,
    COMMAND_STEP = 0xEFFE,
    CIA_CLOCK = 709379,      /* CIA ticks a second (PAL) */
    MIN_PERIOD = 113,
};

/* Paula raises a channel's request when it (re)starts its sample. */
#define INTREQR (*(volatile u16 *)0xDFF01E)
#define INTREQ (*(volatile u16 *)0xDFF09C)
#define AUDIO_REQUEST(channel) (u16)(0x80u << (channel))

static const u16 periods[77] = {
    3420, 3228, 3048, 2876, 2714, 2562, 2562, 2418, 2282, 2154, 2034, 1920, 1816,
    1710, 1614, 1524, 1438, 1357, 1281, 1209, 1141, 1077, 1017, 960, 908,
    856, 810, 764, 720, 680, 642, 606, 571, 539, 509, 480, 454,
    428, 404, 381, 360, 340, 320, 303, 286, 270, 254, 240, 227,
    214, 202, 191, 180, 170, 160, 151, 143, 135, 127, 120, 113,
    214, 202, 191, 180, 170, 160, 151, 143, 135, 127, 120, 113,
    214, 202, 191, 180,
};

static struct {
    const u8 *data;
    u32 size;
    const s8 *samples;
    u32 samples_size;
    u32 tracks, patterns, macros; /* table offsets */
    u32 step_count;
    u8 songs[SONGS]; /* header index of each playable subsong */
    unsigned song_count;
    int seven_voices;
    int v1; /* the old player's rules: offsets added, not scaled, and no later commands */
} mdat;

struct track {
    u32 pattern;     /* file offset of the pattern */
    u16 position;    /* entry index */
    s8 transpose;
    u8 active;
    u16 wait;
    s16 loop;
    u32 return_pattern;
    u16 return_position;
};

struct voice {
    u32 macro;       /* file offset of the macro */
    u16 step;
    u16 wait;
    s16 loop;
    u32 return_macro;
    u16 return_step;
    u8 running, restart, same_macro, effects, key_down;
    u8 macro_number, next_macro;
    u8 note, previous_note, note_volume;
    s8 detune;
    s16 volume;
    u16 period;      /* the note's period; a portamento's target */
    u32 start;       /* sample offset in smpl */
    u16 length;
    u8 dma_off_next_tick, extra_wait;
    u16 key_wait;    /* ticks left of a wait for key up */
    u16 dma_loops;   /* loop restarts left of a wait on DMA */
    u8 started;      /* its DMA started this tick: the start's request is no loop */
    /* envelope */
    u8 envelope_speed, envelope_interval, envelope_count, envelope_target;
    /* vibrato */
    u8 vibrato_time, vibrato_count;
    s8 vibrato_intensity;
    s16 vibrato_delta;
    /* portamento */
    u8 porta_rate, porta_count;
    u16 porta_speed, porta_period;
    /* add begin */
    u8 begin_count, begin_counter;
    s16 begin_delta;
};

static struct track tracks[TRACKS];
static struct voice voices[VOICES];
static struct voice unplayed; /* where numbers beyond the voices go */
static unsigned voice_count;
static u16 first_step, last_step, step;
static s16 speed, speed_count, step_loop;
static u8 master, fade_target, fade_speed, fade_count;
static u16 start_mask;
static u8 played[0x200 / 8]; /* steps played, to find a loop back */

static u32 long_at(u32 offset)
{
    return offset <= mdat.size - 4 ? read_long(mdat.data + offset) : 0;
}

static u32 table_offset(const u8 *data, unsigned field, u32 fallback)
{
    u32 offset = read_long(data + 0x1D0 + 4 * field);
    return offset ? offset : fallback;
}

static int is_tag(const u8 *data, const char *tag)
{
    for (unsigned i = 0; tag[i]; i++)
        if (data[i] != (u8)tag[i])
            return 0;
    return 1;
}

/* A single file ("TFHD"): its header, then the mdat and smpl parts. */
struct parts {
    const u8 *song;
    u32 song_size;
    const s8 *samples;
    u32 samples_size;
};

static int single_file(const u8 *data, u32 size, struct parts *p)
{
    if (size < 18 || !is_tag(data, "TFHD"))
        return 0;
    u32 header = read_long(data + 4), song_size = read_long(data + 10), samples_size = read_long(data + 14);
    if (header < 18 || header > size || song_size > size - header || samples_size > size - header - song_size ||
        ((header + song_size) & 1))
        return -1;
    p->song = data + header;
    p->song_size = song_size;
    p->samples = (const s8 *)p->song + song_size;
    p->samples_size = samples_size;
    return 1;
}

static int playable_song(const u8 *data, u32 size)
{
    if (size < HEADER)
        return -1;
    if (!is_tag(data, "TFMX-SONG") && !is_tag(data, "TFMX_SONG") && !is_tag(data, "tfmxsong") &&
        !is_tag(data, "TFMX "))
        return -1;
    u32 tracks_at = table_offset(data, 0, 0x800);
    u32 patterns_at = table_offset(data, 1, 0x400);
    u32 macros_at = table_offset(data, 2, 0x600);
    if (tracks_at > size - STEP_BYTES || patterns_at > size - 512 || macros_at > size - 512)
        return -1;
    return 0;
}

static int playable(const u8 *data, u32 size)
{
    struct parts p;
    switch (single_file(data, size, &p)) {
    case 0:
        return playable_song(data, size);
    case 1:
        return playable_song(p.song, p.song_size);
    default:
        return -1;
    }
}

static u32 pattern_address(unsigned number)
{
    return long_at(mdat.patterns + 4 * (number & 0x7F));
}

static u32 macro_address(unsigned number)
{
    return long_at(mdat.macros + 4 * (number & 0x7F));
}

/* The track table runs up to the first pattern after it, else to the end. */
static u32 count_steps(void)
{
    u32 end = mdat.size;
    u32 first = pattern_address(0);
    if (first > mdat.tracks && first < end)
        end = first;
    u32 count = (end - mdat.tracks) / STEP_BYTES;
    return count > 0x200 ? 0x200 : count;
}

static int has_seven_voice_step(void)
{
    for (u32 n = 0; n < mdat.step_count; n++) {
        const u8 *s = mdat.data + mdat.tracks + STEP_BYTES * n;
        if (read_word(s) == COMMAND_STEP && read_word(s + 2) == 3)
            return 1;
    }
    return 0;
}

static void find_songs(void)
{
    mdat.song_count = 0;
    for (unsigned i = 0; i < SONGS; i++) {
        u16 first = read_word(mdat.data + 0x100 + 2 * i);
        u16 last = read_word(mdat.data + 0x140 + 2 * i);
        if (first > last || last > 0x1FF || first >= mdat.step_count || (first == 0x1FF && last == 0x1FF))
            continue;
        int duplicate = 0;
        for (unsigned j = 0; j < mdat.song_count; j++)
            if (read_word(mdat.data + 0x100 + 2 * mdat.songs[j]) == first)
                duplicate = 1;
        if (!duplicate)
            mdat.songs[mdat.song_count++] = (u8)i;
    }
}

/* `with` written over `at`, in the case of at's first letter. */
static void replace_keeping_case(char *at, const char *with)
{
    int upper = at[0] >= 'A' && at[0] <= 'Z';
    for (unsigned i = 0; with[i]; i++)
        at[i] = upper ? (char)(with[i] - 'a' + 'A') : with[i];
}

static int same_letters(const char *a, const char *b)
{
    for (; *b; a++, b++)
        if ((*a | 0x20) != *b)
            return 0;
    return *a == 0 || *a == '.';
}

/* The companion's name in the path text: "mdat.X" -> "smpl.X", "X.mdat" ->
   "X.smpl", "X.tfx" -> "X.sam". 0 when the name has none of these forms. */
static int companion_name(char *path)
{
    char *file = path, *dot = 0;
    for (char *p = path; *p; p++)
        if (*p == '/')
            file = p + 1;
    for (char *p = file; *p; p++)
        if (*p == '.')
            dot = p + 1;
    if (same_letters(file, "mdat") && file[4] == '.') {
        replace_keeping_case(file, "smpl");
        return 1;
    }
    if (!dot)
        return 0;
    if (same_letters(dot, "mdat")) {
        replace_keeping_case(dot, "smpl");
        return 1;
    }
    if (same_letters(dot, "tfx")) {
        replace_keeping_case(dot, "sam");
        return 1;
    }
    return 0;
}

/* The smpl file beside the mdat, before the player starts. */
static s32 load_samples(void)
{
    u32 size;
    if (is_tag(list_data(0, &size), "TFHD"))
        return 0;
    call_service(globals->copy_dir);
    call_service(globals->copy_file);
    if (!companion_name(globals->path) || call_service(globals->load_file) != 0)
        return -1;
    return list_data(1, &size) && size >= 2 ? 0 : -1;
}

/* The song's view; the samples are the smpl file's once it is loaded. */
int player_layout(const u8 *data, u32 size)
{
    if (playable(data, size))
        return 0;
    struct parts p = {data, size, 0, 0};
    const int single = single_file(data, size, &p);
    if (!single) {
        u32 samples_size;
        p.samples = (const s8 *)list_data(1, &samples_size);
        p.samples_size = p.samples ? samples_size : 0;
    } else if (p.samples_size < 2) {
        return 0;
    }
    mdat.data = p.song;
    mdat.size = p.song_size;
    mdat.samples = p.samples;
    mdat.samples_size = p.samples_size;
    mdat.tracks = table_offset(p.song, 0, 0x800);
    mdat.patterns = table_offset(p.song, 1, 0x400);
    mdat.macros = table_offset(p.song, 2, 0x600);
    mdat.step_count = count_steps();
    mdat.seven_voices = (single && (data[8] & 0x7F) == 3) || has_seven_voice_step();
    mdat.v1 = single ? (data[8] & 0x7F) == 1 : is_tag(p.song, "TFMX ");
    voice_count = mdat.seven_voices ? VOICES : PAULA_VOICES;
    find_songs();
    last_subsong = (u16)(mdat.song_count - 1);
    return mdat.song_count > 0;
}

/* CIA ticks an interrupt at a tempo in beats a minute (< 32: 125). */
static void set_tempo(unsigned bpm, int now)
{
    if (bpm < 32)
        bpm = 125;
    globals->timer = divide_unsigned(CIA_CLOCK * 5UL / 2, (u16)bpm);
    if (now)
        call_service(globals->set_timer);
}

/* The period of a note with a fine tune of f 256ths. */
static u16 note_period(int note, int f)
{
    int index = note + 13;
    if (index < 0)
        index = 0;
    if (index > 76)
        index = 76;
    s32 period = periods[index];
    if (mdat.v1)
        period += f;
    else if (f)
        period = (period * (256 + f)) >> 8;
    return (u16)(period & 0xFFFF);
}

/* A voice's channel: Paula's, or in a 7-voice song from the fourth voice on
   one of the mix. */
static struct mixed_voice *mixed_channel(unsigned channel)
{
    return mdat.seven_voices && channel >= MIXED_CHANNEL ? &mixed[channel - MIXED_CHANNEL] : 0;
}

/* Sample start and length as Paula gets them, kept inside smpl. */
static void write_sample(unsigned channel, struct voice *v)
{
    u32 start = v->start < mdat.samples_size ? v->start & ~1UL : 0;
    u32 words = v->length ? v->length : 1;
    if (start + 2 * words > mdat.samples_size)
        words = (mdat.samples_size - start) / 2;
    const s8 *location = mdat.samples + start;
    if (!words)
        words = 1;
    struct mixed_voice *m = mixed_channel(channel);
    if (m) {
        m->location = location;
        m->length = (u16)words;
    } else {
        AUDIO[channel].location = location;
        AUDIO[channel].length = (u16)words;
    }
}

static void write_period_volume(unsigned channel, u16 period, u16 volume)
{
    struct mixed_voice *m = mixed_channel(channel);
    if (m) {
        if (period)
            m->period = period;
        m->volume = volume;
        return;
    }
    if (period)
        AUDIO[channel].period = period;
    AUDIO[channel].volume = volume;
}

static void dma_off(unsigned channel)
{
    struct mixed_voice *m = mixed_channel(channel);
    if (m)
        mixer_switch(channel - MIXED_CHANNEL, 0);
    else
        DMACON = (u16)(1u << channel);
    start_mask &= (u16)~(1u << channel);
}

/* Whether the channel's sample started again since the last look. */
static int sample_restarted(unsigned channel)
{
    struct mixed_voice *m = mixed_channel(channel);
    if (m) {
        int restarted = m->restarts != 0;
        m->restarts = 0;
        return restarted;
    }
    int restarted = (INTREQR & AUDIO_REQUEST(channel)) != 0;
    INTREQ = AUDIO_REQUEST(channel);
    return restarted;
}

static void start_channel(unsigned channel)
{
    sample_restarted(channel);
    voices[channel].started = 1;
    if (mixed_channel(channel))
        mixer_switch(channel - MIXED_CHANNEL, 1);
    else
        DMACON = (u16)(DMA_SET | DMA_MASTER | (1u << channel));
}

static void start_dma(void)
{
    for (unsigned channel = 0; channel < voice_count; channel++)
        if (start_mask & (1u << channel))
            start_channel(channel);
    start_mask = 0;
}

static void reset_effects(struct voice *v)
{
    v->envelope_speed = 0;
    v->vibrato_time = 0;
    v->vibrato_delta = 0;
    v->porta_speed = 0;
    v->begin_count = 0;
}

/* A pattern's or macro's voice number; four voices take its low bits. */
static struct voice *voice_of(unsigned number)
{
    number &= mdat.seven_voices ? 0x0F : PAULA_VOICES - 1;
    return number < voice_count ? &voices[number] : &unplayed;
}

static void stop_voice(unsigned number)
{
    struct voice *v = voice_of(number);
    v->running = 0;
    v->restart = 0;
    if (v != &unplayed)
        dma_off((unsigned)(v - voices));
}

static s16 clamp_volume(s32 volume)
{
    return (s16)(volume < 0 ? 0 : volume > 64 ? 64 : volume);
}

/* A note command: the voice's macro starts on its next macro call. */
static void start_macro(unsigned number, unsigned macro, u8 note, u8 volume, s8 detune)
{
    struct voice *v = voice_of(number);
    v->detune = detune;
    v->note_volume = volume;
    v->previous_note = v->note;
    v->note = note;
    v->key_down = 1;
    v->next_macro = (u8)(macro & 0x7F);
    v->restart = 1;
}

static void start_portamento(struct voice *v, u8 note, u8 rate, u8 speed_value)
{
    if (!v->porta_speed)
        v->porta_period = v->period;
    v->porta_rate = rate;
    v->porta_count = 1;
    v->porta_speed = speed_value;
    v->note = note;
    v->period = note_period(note, v->detune);
}

static void fade(u8 speed_value, u8 target)
{
    if (fade_speed && master != fade_target)
        return;
    fade_target = target > 64 ? 64 : target;
    fade_speed = fade_count = speed_value;
    if (!speed_value)
        master = fade_target;
}

/* The loop counter logic of tracks, patterns and macros: whether to jump. */
static int loop_jumps(s16 *counter, unsigned count)
{
    if (*counter == 0) {
        *counter = UNLOCKED;
        return 0;
    }
    if (*counter == UNLOCKED)
        *counter = (s16)(count - 1);
    else
        (*counter)--;
    return 1;
}

/* Pattern entries */

static void pattern_command(struct track *t, const u8 *e, int *consumed)
{
    unsigned voice = e[2] & 0x0F;
    struct voice *v = voice_of(voice);
    u16 entry = (u16)(e[2] << 8 | e[3]);
    switch (e[0]) {
    case 0xF0:
        break; /* handled by the caller */
    case 0xF1:
        if (loop_jumps(&t->loop, e[1]))
            t->position = entry;
        else
            t->position++;
        return;
    case 0xF2:
        t->pattern = pattern_address(e[1]);
        t->position = entry;
        return;
    case 0xF3:
        t->wait = e[1];
        *consumed = 1;
        break;
    case 0xF4:
    case 0xFE:
        t->active = 0;
        *consumed = 1;
        return;
    case 0xF5:
        v->key_down = 0;
        break;
    case 0xF6:
        v->vibrato_time = e[1] & 0xFE;
        v->vibrato_count = v->vibrato_time / 2;
        v->vibrato_intensity = (s8)e[3];
        v->vibrato_delta = 0;
        break;
    case 0xF7:
        v->envelope_speed = e[1];
        v->envelope_interval = v->envelope_count = e[2] >> 4;
        v->envelope_target = e[3];
        break;
    case 0xF8:
        t->return_pattern = t->pattern;
        t->return_position = t->position;
        t->pattern = pattern_address(e[1]);
        t->position = entry;
        return;
    case 0xF9:
        t->pattern = t->return_pattern;
        t->position = t->return_position;
        break;
    case 0xFA:
        fade(e[1], e[3]);
        break;
    default:
        break;
    }
    t->position++;
}

/* Reads a track's entries until one takes time; 1 when a pattern ended. */
static int play_track(struct track *t)
{
    for (unsigned n = 0; n < MAX_ENTRIES && t->active; n++) {
        u32 at = t->pattern + 4 * (u32)t->position;
        if (at > mdat.size - 4 || at < t->pattern)
            return 1;
        const u8 *e = mdat.data + at;
        u8 kind = e[0];
        if (kind < 0xC0) {
            u8 note = (u8)((kind + t->transpose) & 0x3F);
            int waits = kind >= 0x7F;
            start_macro(e[2] & 0x0F, e[1], note, e[2] >> 4, waits ? 0 : (s8)e[3]);
            t->position++;
            if (waits) {
                t->wait = e[3];
                return 0;
            }
        } else if (kind < 0xF0) {
            start_portamento(voice_of(e[2]), (u8)((kind + t->transpose) & 0x3F), e[1], e[3]);
            t->position++;
        } else if (kind == 0xF0) {
            return 1;
        } else {
            int consumed = 0;
            pattern_command(t, e, &consumed);
            if (consumed)
                return 0;
        }
    }
    return 0;
}

/* Track steps */

static void enter_pattern_step(const u8 *s)
{
    for (unsigned n = 0; n < TRACKS; n++) {
        struct track *t = &tracks[n];
        u8 pattern = s[2 * n];
        s8 transpose = (s8)s[2 * n + 1];
        if (pattern < 0x80) {
            t->pattern = pattern_address(pattern);
            t->position = 0;
            t->wait = 0;
            t->loop = UNLOCKED;
            t->transpose = transpose;
            t->active = 1;
        } else if (pattern < 0x90) {
            t->transpose = transpose;
        } else {
            if (pattern == 0xFE)
                stop_voice((u8)transpose);
            t->active = 0;
        }
    }
}

static void step_command(const u8 *s, u16 *next)
{
    u16 command = read_word(s + 2);
    u16 a = read_word(s + 4), b = read_word(s + 6);
    switch (command) {
    case 0:
        song_end();
        *next = first_step;
        return;
    case 1:
        if (loop_jumps(&step_loop, b)) {
            if (b == 0 && (played[a / 8 & 0x3F] & (1u << (a & 7))))
                song_end();
            *next = a;
            return;
        }
        break;
    case 2:
        speed = speed_count = (s16)a;
        if ((b & 0x81FF) >= 1 && (b & 0x81FF) <= 0x1FF)
            set_tempo(b & 0x1FF, 1);
        break;
    case 3: {
        s16 x = (s8)(b & 0xFF);
        if (x < -32)
            x = -32;
        set_tempo(divide_unsigned(12500, (u16)(100 + x)), 1);
        break;
    }
    case 4:
        fade((u8)a, (u8)b);
        break;
    default:
        break;
    }
    *next = (u16)(step + 1);
}

/* Moves to a track step, running command steps on the way. */
static void enter_step(u16 target)
{
    for (unsigned n = 0; n < MAX_STEPS_A_TICK; n++) {
        if (target > last_step || target >= mdat.step_count) {
            song_end();
            target = first_step;
        }
        step = target;
        played[step / 8 & 0x3F] |= (u8)(1u << (step & 7));
        const u8 *s = mdat.data + mdat.tracks + STEP_BYTES * (u32)step;
        if (read_word(s) != COMMAND_STEP) {
            enter_pattern_step(s);
            return;
        }
        step_command(s, &target);
    }
}

static int tracks_active(void)
{
    for (unsigned n = 0; n < TRACKS; n++)
        if (tracks[n].active)
            return 1;
    return 0;
}

static void run_sequencer(void)
{
    for (unsigned restarts = 0; restarts < MAX_STEPS_A_TICK; restarts++) {
        int ended = 0;
        for (unsigned n = 0; n < TRACKS && !ended; n++) {
            struct track *t = &tracks[n];
            if (!t->active)
                continue;
            if (t->wait) {
                t->wait--;
                continue;
            }
            ended = play_track(t);
        }
        if (!ended) {
            if (!tracks_active()) {
                song_end();
                enter_step(first_step);
            }
            return;
        }
        enter_step((u16)(step + 1));
    }
}

/* Macros */

static void set_note_period(struct voice *v, int note, s16 detune)
{
    v->period = note_period(note, v->detune + detune);
}

/* What a macro instruction does; 1 when it ends the voice's tick. */
static int run_instruction(unsigned channel, struct voice *v, const u8 *i)
{
    u8 command = i[0] & 0x3F;
    u8 x = i[1], y = i[2], z = i[3];
    u16 yz = (u16)(y << 8 | z);
    u32 xyz = (u32)x << 16 | yz;
    v->step++;
    if (mdat.v1 && command >= 0x1A)
        return 0;
    switch (command) {
    case 0x00:
        reset_effects(v);
        /* fall through */
    case 0x13:
        if (y)
            v->volume = clamp_volume(z);
        else if (z)
            v->volume = clamp_volume(3 * v->note_volume + (s16)yz);
        if (x) {
            v->dma_off_next_tick = 1;
            v->extra_wait = !mdat.v1;
            return 1;
        }
        dma_off(channel);
        return 0;
    case 0x01:
        if (mdat.v1)
            start_channel(channel);
        else
            start_mask |= (u16)(1u << channel);
        if (x)
            v->effects = 1;
        return 0;
    case 0x02:
        v->start = xyz;
        v->begin_count = 0;
        write_sample(channel, v);
        return 0;
    case 0x03:
        v->length = yz;
        write_sample(channel, v);
        return 0;
    case 0x04:
        v->wait = yz;
        break;
    case 0x05:
    case 0x10:
        if ((command == 0x05 || v->key_down) && loop_jumps(&v->loop, x))
            v->step = yz;
        return 0;
    case 0x06:
        v->macro = macro_address(x);
        v->step = yz;
        v->loop = UNLOCKED;
        return 0;
    case 0x07:
        v->running = 0;
        return 1;
    case 0x08:
        set_note_period(v, v->note + (s8)x, (s16)yz);
        break;
    case 0x09:
        v->period = note_period(x & 0x3F, mdat.v1 ? (s16)yz : v->detune + (s16)yz);
        break;
    case 0x0A:
        reset_effects(v);
        return 0;
    case 0x0B:
        if (!v->porta_speed)
            v->porta_period = v->period;
        v->porta_rate = v->porta_count = x;
        v->porta_speed = yz;
        return 0;
    case 0x0C:
        v->vibrato_time = mdat.v1 ? x & 0xFE : x;
        v->vibrato_count = v->vibrato_time / 2;
        v->vibrato_intensity = (s8)z;
        v->vibrato_delta = 0;
        return 0;
    case 0x0D:
    case 0x0E:
        if (y == 0xFE && !(mdat.v1 && command == 0x0D))
            set_note_period(v, v->note, 0);
        v->volume = clamp_volume(command == 0x0D ? 3 * v->note_volume + (s8)z : z);
        return 0;
    case 0x0F:
        v->envelope_speed = x;
        v->envelope_interval = v->envelope_count = y;
        v->envelope_target = z;
        return 0;
    case 0x11:
        v->start += (s16)yz;
        write_sample(channel, v);
        v->begin_count = v->begin_counter = mdat.v1 ? 0 : x;
        v->begin_delta = (s16)yz;
        return 0;
    case 0x12:
        v->length = (u16)(v->length + (s16)yz);
        write_sample(channel, v);
        return 0;
    case 0x14:
        if (v->key_down) {
            v->key_wait = z ? z : 0xFFFF;
            return 1;
        }
        return 0;
    case 0x15:
        v->return_macro = v->macro;
        v->return_step = v->step;
        v->macro = macro_address(x);
        v->step = yz;
        return 0;
    case 0x16:
        v->macro = v->return_macro;
        v->step = v->return_step;
        return 0;
    case 0x17:
        v->period = yz;
        return 0;
    case 0x18:
        v->start += xyz;
        v->length = (u16)(v->length - (xyz >> 1));
        write_sample(channel, v);
        return 0;
    case 0x19:
        v->start = 0;
        v->length = 1;
        write_sample(channel, v);
        return 0;
    case 0x1A:
        v->dma_loops = (u16)(yz + 1);
        v->started = 0;
        sample_restarted(channel);
        break;
    case 0x1C:
        if (v->note > x)
            v->step = yz;
        return 0;
    case 0x1D:
        if (v->volume > x)
            v->step = yz;
        return 0;
    case 0x1F:
        set_note_period(v, v->previous_note + (s8)x, (s16)yz);
        break;
    case 0x21:
        start_macro(y & 0x0F, x, v->note, v->note_volume, (s8)z);
        return 0;
    case 0x30:
        if (v->same_macro)
            v->step = yz;
        return 0;
    case 0x31:
        voice_of(y)->key_down = 0;
        return 0;
    default:
        return 0; /* random play, SID and the rest: not played */
    }
    /* The yielding instructions: after a delayed DMA off the first does not. */
    if (v->extra_wait) {
        v->extra_wait = 0;
        return 0;
    }
    return 1;
}

static void restart_macro(struct voice *v)
{
    v->same_macro = v->running && v->macro_number == v->next_macro;
    v->macro_number = v->next_macro;
    v->macro = macro_address(v->next_macro);
    v->step = 0;
    v->wait = 0;
    v->loop = UNLOCKED;
    v->key_wait = 0;
    v->dma_loops = 0;
    v->running = 1;
    v->restart = 0;
    v->effects = 0;
}

/* Whether a wait for key up or on DMA still holds the voice. */
static int held(unsigned channel, struct voice *v)
{
    if (v->key_wait) {
        if (v->key_down && --v->key_wait)
            return 1;
        v->key_wait = 0;
    }
    if (v->dma_loops) {
        if (sample_restarted(channel) && !v->started)
            v->dma_loops--;
        v->started = 0;
        if (v->dma_loops)
            return 1;
    }
    return 0;
}

static void run_macro(unsigned channel, struct voice *v)
{
    if (v->restart) {
        restart_macro(v);
    } else {
        v->effects = 1;
    }
    if (!v->running || held(channel, v))
        return;
    if (v->wait) {
        v->wait--;
        return;
    }
    for (unsigned n = 0; n < MAX_INSTRUCTIONS && v->running; n++) {
        u32 at = v->macro + 4 * (u32)v->step;
        if (at > mdat.size - 4 || at < v->macro) {
            v->running = 0;
            return;
        }
        if (run_instruction(channel, v, mdat.data + at))
            return;
    }
}

/* Effects */

static void add_begin(unsigned channel, struct voice *v)
{
    if (!v->begin_count)
        return;
    v->start += v->begin_delta;
    write_sample(channel, v);
    if (--v->begin_counter == 0) {
        v->begin_counter = v->begin_count;
        v->begin_delta = (s16)-v->begin_delta;
    }
}

static void slide_portamento(struct voice *v)
{
    if (!v->porta_speed || --v->porta_count)
        return;
    v->porta_count = v->porta_rate;
    u32 current = v->porta_period, target = v->period;
    u32 factor = v->porta_speed < 256 ? v->porta_speed : 255;
    if (current > target) {
        current = mdat.v1 ? (current > v->porta_speed ? current - v->porta_speed : 0)
                          : (current * (256 - factor)) >> 8;
        if (current <= target)
            current = target;
    } else {
        current = mdat.v1 ? current + v->porta_speed : (current * (256 + factor)) >> 8;
        if (current >= target)
            current = target;
    }
    v->porta_period = (u16)(current & 0x7FF);
    if (current == target || !v->porta_period)
        v->porta_period = (u16)target;
    if (v->porta_period == target)
        v->porta_speed = 0;
}

static void run_envelope(struct voice *v)
{
    if (!v->envelope_speed)
        return;
    if (v->envelope_count) {
        v->envelope_count--;
        return;
    }
    v->envelope_count = v->envelope_interval;
    s16 target = v->envelope_target;
    if (v->volume < target) {
        v->volume = (s16)(v->volume + v->envelope_speed);
        if (v->volume >= target)
            v->volume = target, v->envelope_speed = 0;
    } else {
        v->volume = (s16)(v->volume - v->envelope_speed);
        if (v->volume <= target)
            v->volume = target, v->envelope_speed = 0;
    }
}

static u16 vibrato_period(struct voice *v, u16 period)
{
    if (!v->vibrato_time)
        return period;
    v->vibrato_delta = (s16)(v->vibrato_delta + v->vibrato_intensity);
    if (--v->vibrato_count == 0) {
        v->vibrato_count = v->vibrato_time;
        v->vibrato_intensity = (s8)-v->vibrato_intensity;
    }
    s32 swung = mdat.v1 ? period + v->vibrato_delta : ((s32)period * (2048 + v->vibrato_delta)) >> 11;
    return (u16)(swung < 0 ? 0 : swung > 0x7FFF ? 0x7FFF : swung);
}

static void run_effects(unsigned channel, struct voice *v)
{
    if (!v->effects)
        return;
    add_begin(channel, v);
    slide_portamento(v);
    run_envelope(v);
}

static void write_voice(unsigned channel, struct voice *v)
{
    u16 period = v->porta_speed ? v->porta_period : v->period;
    /* The old player's vibrato pauses while a glide runs. */
    if (v->effects && !(mdat.v1 && v->porta_speed))
        period = vibrato_period(v, period);
    if (period && period < MIN_PERIOD)
        period = MIN_PERIOD;
    write_period_volume(channel, period, (u16)((v->volume * master) >> 6));
}

static void run_sequencer_tick(void)
{
    if (--speed_count < 0) {
        speed_count = speed;
        run_sequencer();
    }
}

static void run_fade(void)
{
    if (!fade_speed || master == fade_target || --fade_count)
        return;
    fade_count = fade_speed;
    master = (u8)(master < fade_target ? master + 1 : master - 1);
}

static s32 init_sound(void)
{
    unsigned song = mdat.songs[globals->sound_number < mdat.song_count ? globals->sound_number : 0];
    memset(tracks, 0, sizeof tracks);
    memset(voices, 0, sizeof voices);
    memset(played, 0, sizeof played);
    silence_channels();
    if (mdat.seven_voices)
        mixer_start();
    first_step = read_word(mdat.data + 0x100 + 2 * song);
    last_step = read_word(mdat.data + 0x140 + 2 * song);
    u16 tempo = read_word(mdat.data + 0x180 + 2 * song);
    speed = tempo < 0x10 ? (s16)tempo : 0;
    if (tempo >= 0x10)
        set_tempo(tempo, 0);
    speed_count = 0;
    step_loop = UNLOCKED;
    master = 64;
    fade_speed = 0;
    start_mask = 0;
    enter_step(first_step);
    return 0;
}

static s32 end_sound(void)
{
    silence_channels();
    return 0;
}

static s32 interrupt(void)
{
    for (unsigned channel = 0; channel < voice_count; channel++) {
        struct voice *v = &voices[channel];
        if (v->dma_off_next_tick) {
            v->dma_off_next_tick = 0;
            dma_off(channel);
        }
    }
    /* The old player: sequencer, effects, macros; later ones: macros, effects,
       sequencer, then the delayed DMA starts. */
    if (mdat.v1)
        run_sequencer_tick();
    for (unsigned channel = 0; channel < voice_count; channel++) {
        struct voice *v = &voices[channel];
        if (mdat.v1) {
            run_effects(channel, v);
            run_macro(channel, v);
        } else {
            run_macro(channel, v);
            run_effects(channel, v);
        }
        write_voice(channel, v);
    }
    run_fade();
    if (!mdat.v1)
        run_sequencer_tick();
    start_dma();
    if (mdat.seven_voices)
        mixer_tick(globals->timer);
    return 0;
}

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, end_sound, interrupt),
    {DTP_ExtLoad, (u32)load_samples},
    {DTP_SubSongRange, (u32)subsong_range},
    {0, 0},
};
