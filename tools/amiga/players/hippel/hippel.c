/* A Jochen Hippel player: "TFMX" songs (at the start or after a prepended
   player) and COSO-packed ones (several may follow one another), four
   voices or seven (COSO songs whose track table has a column of four bytes
   a voice: the last four are mixed into Paula's fourth channel), their
   subsongs. Written from the format's public description:
   volume sequences run the envelope and vibrato, sound sequences pick
   samples and transpose the pitch each tick.
   COSO songs take the relative vibrato and portamento and EA's random
   volume, TFMX songs the linear ones; E7 sets a sample when it differs. */
#include "mix.h"
#include "../futurecomposer/periods.h"

enum { kVoices = 7, kPaulaVoices = 3, kSearch = 8192, kMaxCommands = 16, kPackSongs = 16 };

struct sample {
    const s8 *start;
    u16 length, loop_length;  /* words */
    u16 loop_offset;          /* bytes */
};

static struct {
    const u8 *base, *end;     /* the tag's header, the file's end */
    u8 coso;
    u8 voices;                /* 4, or 7 with the last four mixed into Paula's fourth channel */
    u8 entry_bytes;           /* of a subsong entry */
    u16 sound_sequences, volume_sequences, patterns, steps, samples, subsongs;
    u16 pattern_bytes;
    const u8 *sound_table, *volume_table, *pattern_table;  /* COSO: word offsets */
    const u8 *sounds, *volumes, *pattern_data;             /* TFMX: 64-byte blocks */
    const u8 *tracks, *songs, *sample_headers;
    const u8 *sample_data;
    u16 song_index[32];       /* subsong -> its entry */
} song;

struct voice {
    u16 step;
    const u8 *pattern;
    u16 position;             /* TFMX: row; COSO: byte */
    s8 note_transpose, sound_transpose;
    s8 wait, delay;           /* COSO rows */
    u8 note, info;
    s8 porta_speed;
    s32 porta;
    const u8 *volume_sequence, *sound_sequence;
    u8 envelope_speed, envelope_count, envelope_position, envelope_hold;
    u8 volume;
    u8 vibrato_speed, vibrato_depth, vibrato_delay, vibrato_up;
    s16 vibrato_position;
    u8 sound_position, sound_hold;
    s8 pitch;
    s16 sample;               /* the sample set, -1 none */
    struct sample current;
    struct pending_loop loop;
    u8 wave_on, wave_first;   /* moving loop window */
    u8 wave_speed, wave_count;
    s16 wave_step;
    u16 wave_window;
    s32 wave_offset;
    u8 percent;               /* voice volume, COSO */
    u8 random;                /* EA's largest part taken off the volume, COSO */
};

static struct {
    u16 first, last;
    u8 speed, counter;
    u8 ended;
    u16 dma;                  /* channels to start at the tick's end */
    u16 noise;                /* EA's pseudo-random word */
    struct voice voices[kVoices];
} play;

static s8 silence[4];

static int inside(const u8 *p, u32 bytes)
{
    return p >= song.base && p <= song.end && (u32)(song.end - p) >= bytes;
}

/* An offset from a COSO table, or 0 when it leaves the file. */
static const u8 *coso_block(const u8 *table, u16 index, u16 count)
{
    if (index >= count)
        return 0;
    const u8 *p = song.base + read_word(table + 2 * (u32)index);
    return inside(p, 1) ? p : 0;
}

static const u8 *sound_sequence(u16 n)
{
    if (song.coso)
        return coso_block(song.sound_table, n, song.sound_sequences);
    return n < song.sound_sequences ? song.sounds + 64 * (u32)n : 0;
}

static const u8 *volume_sequence(u16 n)
{
    if (song.coso)
        return coso_block(song.volume_table, n, song.volume_sequences);
    return n < song.volume_sequences ? song.volumes + 64 * (u32)n : 0;
}

static const u8 *pattern(u16 n)
{
    if (song.coso)
        return coso_block(song.pattern_table, n, song.patterns);
    return n < song.patterns ? song.pattern_data + song.pattern_bytes * (u32)n : 0;
}

static int read_sample(u16 n, struct sample *s)
{
    if (n >= song.samples)
        return 0;
    const u8 *h = song.sample_headers + (song.coso ? 10 : 30) * (u32)n + (song.coso ? 0 : 18);
    s->start = (const s8 *)(song.sample_data + read_long(h));
    s->length = read_word(h + 4);
    s->loop_offset = read_word(h + (song.coso ? 6 : 8)) & 0xFFFE;
    s->loop_length = read_word(h + (song.coso ? 8 : 10));
    if (!inside((const u8 *)s->start, 2 * (u32)s->length))
        return 0;
    /* A loop past the sample's end is cut there. */
    if (s->loop_offset >= 2 * (u32)s->length)
        s->loop_length = 1;
    else if (s->loop_offset + 2 * (u32)s->loop_length > 2 * (u32)s->length)
        s->loop_length = (u16)(s->length - s->loop_offset / 2);
    return 1;
}

/* The header at h (its tag); 0 when the song does not hold together. */
static int layout_at(const u8 *h, const u8 *end)
{
    song.base = h;
    song.end = end;
    song.coso = h[0] == 'C';
    const u8 *t = song.coso ? h + 32 : h;
    if (!inside(t, 32))
        return 0;
    song.sound_sequences = read_word(t + 4) + 1;
    song.volume_sequences = read_word(t + 6) + 1;
    song.patterns = read_word(t + 8) + 1;
    song.steps = read_word(t + 10) + 1;
    song.pattern_bytes = t[13];
    u16 entries = read_word(t + 16);
    song.samples = read_word(t + 18);
    if (song.coso) {
        u32 at[7];
        for (int i = 0; i < 7; i++) {
            at[i] = read_long(h + 4 + 4 * i);
            if (at[i] == 0 || at[i] >= (u32)(end - h))
                return 0;
        }
        song.sound_table = h + at[0];
        song.volume_table = h + at[1];
        song.pattern_table = h + at[2];
        song.tracks = h + at[3];
        song.songs = h + at[4];
        song.sample_headers = h + at[5];
        song.sample_data = h + at[6];
        song.voices = at[4] - at[3] == 28 * (u32)song.steps ? 7 : 4;
        if (!inside(song.sound_table, 2 * (u32)song.sound_sequences) ||
            !inside(song.volume_table, 2 * (u32)song.volume_sequences) ||
            !inside(song.pattern_table, 2 * (u32)song.patterns))
            return 0;
    } else {
        song.voices = 4;
        if (song.pattern_bytes < 2)
            return 0;
        song.sounds = h + 32;
        song.volumes = song.sounds + 64 * (u32)song.sound_sequences;
        song.pattern_data = song.volumes + 64 * (u32)song.volume_sequences;
        song.tracks = song.pattern_data + song.pattern_bytes * (u32)song.patterns;
        song.songs = song.tracks + 12 * (u32)song.steps;
        song.sample_headers = song.songs + 6 * ((u32)entries + 1);
        song.sample_data = song.sample_headers + 30 * (u32)song.samples;
        if (!inside(h, (u32)(song.sample_data - h)))
            return 0;
    }
    song.entry_bytes = song.voices == 7 ? 8 : 6;
    /* A COSO song's sample count may be one too many: the headers end where the data starts. */
    if (song.coso && song.sample_data >= song.sample_headers &&
        (u32)(song.sample_data - song.sample_headers) / 10 < song.samples)
        song.samples = (u16)((u32)(song.sample_data - song.sample_headers) / 10);
    if (!inside(song.tracks, (song.voices == 7 ? 28 : 12) * (u32)song.steps) || !inside(song.songs, song.entry_bytes * (u32)entries) ||
        !inside(song.sample_headers, (song.coso ? 10 : 30) * (u32)song.samples))
        return 0;
    for (u16 i = 0; i < song.samples; i++) {
        struct sample s;
        if (!read_sample(i, &s))
            return 0;
    }
    /* The subsongs: entries spanning more than one step. */
    song.subsongs = 0;
    for (u16 i = 0; i < entries && song.subsongs < 32; i++) {
        const u8 *entry = song.songs + song.entry_bytes * (u32)i;
        const u16 first = read_word(entry), last = read_word(entry + 2);
        if (last > first && last < song.steps)
            song.song_index[song.subsongs++] = i;
    }
    last_subsong = song.subsongs - 1;
    return song.subsongs > 0;
}

static int coso_tag(const u8 *p)
{
    return p[0] == 'C' && p[1] == 'O' && p[2] == 'S' && p[3] == 'O' && p[32] == 'T' && p[33] == 'F' &&
           p[34] == 'M' && p[35] == 'X';
}

/* COSO songs packed one after another: each one's header and subsong count.
   Their subsongs are offered one after another. */
static struct {
    const u8 *headers[kPackSongs];
    u16 subsongs[kPackSongs];
    u16 count;
} pack;

static const u8 *even(const u8 *p)
{
    return p + ((u32)p & 1);
}

/* Further COSO songs after the one laid out, each starting past the one
   before's sample data; the first is laid out again. */
static void find_packed_songs(const u8 *end)
{
    const u8 *first = song.base;
    pack.count = 1;
    pack.headers[0] = first;
    pack.subsongs[0] = song.subsongs;
    u16 total = song.subsongs;
    for (const u8 *p = even(song.sample_data); p + 36 <= end && pack.count < kPackSongs; p += 2) {
        if (!coso_tag(p) || !layout_at(p, end))
            continue;
        pack.headers[pack.count] = p;
        pack.subsongs[pack.count++] = song.subsongs;
        total += song.subsongs;
        p = even(song.sample_data) - 2;
    }
    layout_at(first, end);
    last_subsong = total - 1;
}

/* The tag at the start, or after a prepended player. */
int player_layout(const u8 *module, u32 size)
{
    const u8 *end = module + size;
    pack.count = 0;
    for (u32 at = 0; at + 36 <= size && at < kSearch; at += 2) {
        const u8 *p = module + at;
        if (coso_tag(p)) {
            if (!layout_at(p, end))
                return 0;
            find_packed_songs(end);
            return 1;
        }
        if (p[0] == 'T' && p[1] == 'F' && p[2] == 'M' && p[3] == 'X' && p[4] == 0)
            return layout_at(p, end);
    }
    return 0;
}

/* The song of a COSO pack that holds subsong *number, laid out; *number
   becomes its own subsong number. */
static void lay_out_packed(u16 *number)
{
    if (!pack.count)
        return;
    for (u16 k = 0; k < pack.count; k++) {
        if (*number < pack.subsongs[k]) {
            layout_at(pack.headers[k], song.end);
            return;
        }
        *number = (u16)(*number - pack.subsongs[k]);
    }
    *number = 0;
    layout_at(pack.headers[0], song.end);
}

/* ---- seven voices: the last four mixed into Paula's fourth channel ---- */

enum { kMixed = kVoices - kPaulaVoices };

/* The mixed voices' registers, which the voice code writes as it writes
   Paula's, and their places in their sounds. */
static struct {
    struct audio_channel registers[kMixed];
    struct mix_voice voice[kMixed];
    struct mix_channel channel;
    mix_volumes volumes;
} mixer;

static inline __attribute__((always_inline)) int is_mixed(int n)
{
    return song.voices == 7 && n >= kPaulaVoices;
}

static inline __attribute__((always_inline)) struct audio_channel *channel(int n)
{
    return is_mixed(n) ? &mixer.registers[n - kPaulaVoices] : &AUDIO[n];
}

static void stop_channel(int n)
{
    if (is_mixed(n))
        mixer.voice[n - kPaulaVoices].playing = 0;
    else
        DMACON = (u16)(1 << n);
}

/* The voices of `bits` start: Paula's, and the mixed ones from their registers. */
static void start_voices(u16 bits)
{
    for (int n = kPaulaVoices; n < kVoices; n++)
        if (is_mixed(n) && (bits & (1 << n))) {
            const struct audio_channel *r = channel(n);
            struct mix_voice *m = &mixer.voice[n - kPaulaVoices];
            m->base = r->location;
            m->end = m->base + 2 * (u32)r->length;
            m->fraction = 0;
            m->playing = 1;
        }
    const u16 paula = bits & (song.voices == 7 ? 7 : 15);
    if (paula)
        DMACON = DMA_SET | DMA_MASTER | paula;
}

static void start_mixing(void)
{
    memset(mixer.registers, 0, sizeof mixer.registers);
    memset(mixer.voice, 0, sizeof mixer.voice);
    fill_mix_volumes(mixer.volumes, 8);
    start_mix_channel(&mixer.channel, kPaulaVoices);
}

/* When Paula has taken the queued buffer, the mixed voices go into the one
   after it, each on from its registers at their end as on Paula. */
static void mix(void)
{
    s8 *out = next_mix_buffer(&mixer.channel, kPaulaVoices);
    if (!out)
        return;
    for (int k = 0; k < kMixed; k++) {
        const struct audio_channel *r = &mixer.registers[k];
        struct mix_voice *m = &mixer.voice[k];
        m->loop = r->location == silence ? 0 : r->location;
        m->loop_end = m->loop + 2 * (u32)r->length;
        if (!m->playing || r->period < 113)
            continue;
        set_mix_period(m, r->period);
        mix_voice(m, mixer.volumes[r->volume > 64 ? 64 : r->volume], out);
    }
}

/* ---- steps and rows ---- */

/* Loads the voice's step: pattern and transposes, or a step command. */
static void load_step(int n, struct voice *v)
{
    const u8 *e = song.tracks + (song.voices == 7 ? 28 * (u32)v->step + 4 * n : 12 * (u32)v->step + 3 * n);
    v->pattern = pattern(e[0]);
    v->position = 0;
    v->note_transpose = (s8)e[1];
    v->sound_transpose = (s8)e[2];
    /* Seven voices: the command has a byte of its own. */
    const u8 command = e[song.voices == 7 ? 3 : 2];
    /* Plain TFMX: $80 turns the player off, other values are transposes. */
    if (!(command & 0x80) || (!song.coso && command != 0x80))
        return;
    v->sound_transpose = 0;
    switch (command >> 4) {
    case 0x8:
        play.ended = 1;
        break;
    case 0xE:
        if (command & 15)
            play.speed = command & 15;
        break;
    case 0xF:
        v->percent = (command & 15) ? (u8)((16 - (command & 15)) * 6) : 100;
        break;
    }
}

static void next_step(int n, struct voice *v)
{
    if (++v->step > play.last) {
        v->step = play.first;
        play.ended = 1;
    }
    load_step(n, v);
}

static void restart_envelope(struct voice *v)
{
    v->envelope_position = 5;
    v->envelope_count = 1;
    v->envelope_hold = 0;
}

static void start_instrument(struct voice *v, s8 alternative)
{
    const u8 *vs = volume_sequence((u16)((v->info & 0x1F) + v->sound_transpose) & 0xFF);
    if (!vs || !inside(vs, 5))
        return;
    v->volume_sequence = vs;
    v->envelope_speed = vs[0];
    v->envelope_count = vs[0];
    v->envelope_position = 5;
    v->envelope_hold = 0;
    v->vibrato_speed = vs[2];
    v->vibrato_depth = vs[3];
    v->vibrato_delay = vs[4];
    v->vibrato_position = vs[3];
    v->vibrato_up = 0;
    u16 sequence = vs[1];
    if (v->info & 0x40)
        sequence = (u8)alternative;
    if (song.coso && sequence == 0x80 && v->sound_sequence)
        return;
    v->sound_sequence = sound_sequence(sequence);
    v->sound_position = 0;
    v->sound_hold = 0;
    v->wave_on = 0;
    v->random = 0;
}

static void note_event(struct voice *v, u8 note, u8 info, s8 third)
{
    if ((note & 0x7F) == 0)
        return;
    v->note = note & 0x7F;
    v->info = info;
    v->porta = 0;
    v->porta_speed = third;
    if (!(note & 0x80))
        start_instrument(v, third);
}

static void tfmx_row(int n, struct voice *v)
{
    const u16 rows = song.pattern_bytes / 2;
    if (!v->pattern)
        return;
    if (v->position >= rows || (v->pattern[2 * v->position] & 0x7F) == 1)
        next_step(n, v);
    if (!v->pattern || !inside(v->pattern, song.pattern_bytes))
        return;
    const u8 *cell = v->pattern + 2 * v->position;
    /* The previous row's second byte: portamento speed or sound sequence. */
    const u8 *before = v->position ? cell - 2 : v->pattern + 2 * (rows - 1);
    note_event(v, cell[0], cell[1], (s8)before[1]);
    v->position++;
}

static void coso_row(int n, struct voice *v)
{
    if (--v->wait >= 0)
        return;
    v->wait = v->delay;
    for (int guard = 0; guard < 64 && v->pattern && inside(v->pattern + v->position, 3); guard++) {
        const u8 *p = v->pattern + v->position;
        if (p[0] == 0xFF) {
            next_step(n, v);
            continue;
        }
        v->position += 2;
        if (p[0] == 0xFE || p[0] == 0xFD) {
            v->delay = v->wait = (s8)p[1];
            if (p[0] == 0xFD)
                return;
            continue;
        }
        s8 third = 0;
        if (p[1] & 0xE0) {
            third = (s8)p[2];
            v->position++;
        }
        note_event(v, p[0], p[1], third);
        return;
    }
}

/* ---- sound sequences, envelopes, periods ---- */

static void set_sample(int n, struct voice *v, u16 number, int restart)
{
    struct sample s;
    if (!read_sample(number, &s))
        return;
    v->sample = (s16)number;
    v->current = s;
    if (restart) {
        stop_channel(n);
        play.dma |= (u16)(1 << n);
    }
    channel(n)->location = s.start;
    channel(n)->length = s.length ? s.length : 1;
    v->loop.pending = 1;
    if (s.loop_length > 1) {
        v->loop.location = s.start + s.loop_offset;
        v->loop.length = s.loop_length;
    } else {
        v->loop.location = silence;
        v->loop.length = 1;
    }
}

/* E9: a one-shot sub-sample of a sample pack. */
static void set_packed(int n, struct voice *v, u16 number, u16 entry)
{
    struct sample s;
    if (!read_sample(number, &s))
        return;
    const u8 *pack = (const u8 *)s.start;
    const u16 count = read_word(pack + 4), extra = read_word(pack + 6);
    const u8 *e = pack + 8 + 24 * (u32)entry;
    const u8 *data = pack + 8 + 24 * (u32)count + 4 * (u32)extra;
    if (entry >= count || !inside(e, 8))
        return;
    const u32 from = read_long(e) & ~1UL, to = read_long(e + 4) & ~1UL;
    if (to <= from || !inside(data + from, to - from))
        return;
    v->sample = -1;
    stop_channel(n);
    play.dma |= (u16)(1 << n);
    channel(n)->location = data + from;
    channel(n)->length = (u16)((to - from) / 2);
    v->loop.pending = 1;
    v->loop.location = silence;
    v->loop.length = 1;
}

static void sound_step(int n, struct voice *v)
{
    if (v->sound_hold) {
        v->sound_hold--;
        return;
    }
    const u8 *q = v->sound_sequence;
    for (int guard = 0; q && guard < kMaxCommands; guard++) {
        if (!inside(q + v->sound_position, 9))
            return;
        const u8 *c = q + v->sound_position;
        switch (c[0]) {
        case 0xE0:
            v->sound_position = c[1] & 0x3F;
            break;
        case 0xE2:
        case 0xE7:
            if (c[0] == 0xE2 || c[1] != v->sample)
                set_sample(n, v, c[1], 1);
            restart_envelope(v);
            v->sound_position += 2;
            break;
        case 0xE3:
            v->vibrato_speed = c[1];
            v->vibrato_depth = c[2];
            v->sound_position += 3;
            break;
        case 0xE4:
            set_sample(n, v, c[1], 0);
            v->sound_position += 2;
            break;
        case 0xE5: {
            v->sound_position += 9;
            set_sample(n, v, c[1], 1);
            if (v->sample != c[1])
                break;
            const u16 start = read_word(c + 2);
            v->wave_offset = start == 0xFFFF ? v->current.length : start;
            v->wave_window = read_word(c + 4);
            v->wave_step = (s16)read_word(c + 6);
            v->wave_speed = c[8];
            v->wave_count = 0;
            v->wave_on = v->wave_first = 1;
            restart_envelope(v);
            break;
        }
        case 0xE6:
            v->wave_window = read_word(c + 1);
            v->wave_step = (s16)read_word(c + 3);
            v->wave_speed = c[5];
            v->sound_position += 6;
            break;
        case 0xE8:
            v->sound_hold = c[1];
            v->sound_position += 2;
            if (v->sound_hold)
                v->sound_hold--;
            return;
        case 0xE9:
            set_packed(n, v, c[1], c[2]);
            v->sound_position += 3;
            break;
        case 0xEA:
            if (song.coso)
                v->random = c[1];
            v->sound_position += 2;
            break;
        default:
            if (c[0] >= 0xE0)
                return;  /* E1 and unknown commands: the sequence stays */
            v->pitch = (s8)c[0];
            v->sound_position++;
            return;
        }
    }
}

/* E5's window moves by its step every speed + 1 ticks while inside the sample. */
static void move_window(int n, struct voice *v)
{
    if (!v->wave_on || v->sample < 0)
        return;
    if (v->wave_count--)
        return;
    v->wave_count = v->wave_speed;
    s32 offset = v->wave_offset;
    if (!v->wave_first)
        offset += v->wave_step;
    v->wave_first = 0;
    if (offset < 0 || offset + v->wave_window > v->current.length) {
        v->wave_on = 0;
        return;
    }
    v->wave_offset = offset;
    channel(n)->location = v->current.start + 2 * offset;
    channel(n)->length = v->wave_window;
    v->loop.pending = 0;
}

static void envelope_step(struct voice *v)
{
    const u8 *e = v->volume_sequence;
    if (!e)
        return;
    for (int guard = 0; guard < kMaxCommands; guard++) {
        if (v->envelope_hold) {
            v->envelope_hold--;
            return;
        }
        if (guard == 0 && --v->envelope_count)
            return;
        v->envelope_count = v->envelope_speed;
        if (v->envelope_position >= 64 || !inside(e + v->envelope_position, 2))
            return;
        const u8 b = e[v->envelope_position];
        if (b == 0xE8) {
            v->envelope_hold = e[v->envelope_position + 1];
            v->envelope_position += 2;
        } else if (b == 0xE0) {
            v->envelope_position = e[v->envelope_position + 1] & 0x3F;
        } else if (b >= 0xE1 && b <= 0xE7) {
            return;
        } else {
            v->volume = b > 64 ? 64 : b;
            v->envelope_position++;
            return;
        }
    }
}

static s16 vibrato(struct voice *v, u16 period, u16 index)
{
    if (v->vibrato_delay) {
        v->vibrato_delay--;
        return 0;
    }
    const s16 depth = v->vibrato_depth, top = song.coso ? depth : 2 * depth;
    if (v->vibrato_up) {
        v->vibrato_position += v->vibrato_speed;
        if (v->vibrato_position > top) {
            v->vibrato_position = top;
            v->vibrato_up = 0;
        }
    } else {
        v->vibrato_position -= v->vibrato_speed;
        if (v->vibrato_position < 0) {
            v->vibrato_position = 0;
            v->vibrato_up = 1;
        }
    }
    if (song.coso)
        return (s16)(multiply_signed((s16)(v->vibrato_position - depth / 2), (s16)period) >> 10);
    s16 offset = v->vibrato_position - depth;
    for (u16 i = index * 2; i < 96; i += 24)
        offset *= 2;
    return offset;
}

static u16 voice_period(struct voice *v)
{
    s16 t = v->pitch;
    if (t >= 0)
        t += v->note + v->note_transpose;
    const u16 index = (u16)t & 0x7F;
    s32 period = fc_periods[index];
    period += vibrato(v, (u16)period, index);
    if (v->info & 0x20) {
        const s16 speed = v->porta_speed < 0 ? -v->porta_speed : v->porta_speed;
        if (song.coso) {
            /* Past 32767 the glide leaves the periods' range anyway. */
            if (v->porta < 0x7FFF)
                v->porta += speed;
            const s32 glide = multiply_signed((s16)period, (s16)(v->porta > 0x7FFF ? 0x7FFF : v->porta)) >> 10;
            period += v->porta_speed > 0 ? -glide : glide;
        } else {
            v->porta += (s32)speed << 11;
            period += v->porta_speed > 0 ? -(v->porta >> 16) : v->porta >> 16;
        }
    }
    if (period < 113)
        period = 113;
    if (period > 3424)
        period = 3424;
    return (u16)period;
}

/* The envelope's volume at the voice's share, less EA's random part. */
static u16 output_volume(struct voice *v)
{
    u16 volume = divide_unsigned((u32)multiply_signed(v->volume, v->percent), 100);
    if (!v->random)
        return volume;
    play.noise += 0x4793;
    play.noise ^= (u16)(play.noise >> 6 | play.noise << 10);
    const u16 part = divide_unsigned((u32)multiply_signed(play.noise & 0xFF, v->random), 255);
    return volume > part ? volume - part : 0;
}

static s32 init_sound(void)
{
    u16 number = globals->sound_number;
    lay_out_packed(&number);
    if (number >= song.subsongs)
        number = 0;
    const u8 *entry = song.songs + song.entry_bytes * (u32)song.song_index[number];
    memset(&play, 0, sizeof play);
    play.first = read_word(entry);
    play.last = read_word(entry + 2);
    play.speed = (u8)read_word(entry + song.entry_bytes - 2);
    if (!play.speed)
        play.speed = 3;
    play.counter = 1;
    for (int n = 0; n < song.voices; n++) {
        struct voice *v = &play.voices[n];
        v->step = play.first;
        v->sample = -1;
        v->percent = 100;
        load_step(n, v);
    }
    play.ended = 0;
    silence_channels();
    if (song.voices == 7)
        start_mixing();
    return 0;
}

static s32 interrupt(void)
{
    for (int n = 0; n < song.voices; n++)
        write_pending_loop(channel(n), &play.voices[n].loop);
    if (--play.counter == 0) {
        play.counter = play.speed;
        for (int n = 0; n < song.voices; n++) {
            if (song.coso)
                coso_row(n, &play.voices[n]);
            else
                tfmx_row(n, &play.voices[n]);
        }
    }
    for (int n = 0; n < song.voices; n++) {
        struct voice *v = &play.voices[n];
        sound_step(n, v);
        move_window(n, v);
        envelope_step(v);
        channel(n)->period = voice_period(v);
        channel(n)->volume = output_volume(v);
    }
    start_voices(play.dma);
    play.dma = 0;
    if (song.voices == 7)
        mix();
    if (play.ended) {
        play.ended = 0;
        song_end();
    }
    return 0;
}

static const char name[] = "Hippel";
static const char creator[] = "Jochen Hippel TFMX and COSO, Velmora's own player";

const struct tag player_tags[] = {
    PLAYER_TAGS(name, creator, init_sound, player_end_sound, interrupt),
    {DTP_SubSongRange, (u32)subsong_range},
    {0, 0},
};
