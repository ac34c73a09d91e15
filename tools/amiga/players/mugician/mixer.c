/* Four voices into three rotating buffers that Paula plays at a fixed
   period; a buffer lasts a little longer than a 50 Hz tick. */
#include "mixer.h"

enum {
    MIX_PERIOD = 410, /* 8.7 kHz */
    MIX_BYTES = 176,  /* 72160 Paula cycles, against a PAL tick's 70935 */
    MIX_BUFFERS = 3,
    SHORTEST_PERIOD = 125,
    INTREQ_AUDIO = 0x0080,
};

#define INTREQR (*(volatile u16 *)0xDFF01E)
#define INTREQ (*(volatile u16 *)0xDFF09C)

struct mixed_voice {
    const s8 *base, *end; /* the pass playing, from base plus the fraction */
    u16 fraction;
    struct paula_sound next;
    u16 period, volume;
    u8 playing;
};

static struct mixed_voice voices[MIXED_VOICES];
static s8 buffers[MIX_BUFFERS][MIX_BYTES] __attribute__((aligned(2)));
static u8 turn;
/* A sample scaled by a volume and a quarter, so that four voices fit a byte. */
static s8 scaled[65][256];

static void fill_scaled(void)
{
    for (int volume = 0; volume <= 64; volume++)
        for (int value = 0; value < 256; value++)
            scaled[volume][value] = (s8)(multiply_signed((s8)value, (s16)volume) >> 8);
}

void mixer_start(void)
{
    static u8 filled;
    if (!filled)
        fill_scaled();
    filled = 1;
    memset(voices, 0, sizeof voices);
    memset(buffers, 0, sizeof buffers);
    struct audio_channel *ch = &AUDIO[MIXED_CHANNEL];
    ch->location = buffers[0];
    ch->length = MIX_BYTES / 2;
    ch->period = MIX_PERIOD;
    ch->volume = 64;
    INTREQ = INTREQ_AUDIO << MIXED_CHANNEL;
    DMACON = (u16)(DMA_SET | DMA_MASTER | 1u << MIXED_CHANNEL);
    ch->location = buffers[1];
    turn = 1;
}

static void begin_pass(struct mixed_voice *m, struct paula_sound sound)
{
    m->base = sound.start;
    m->end = sound.start + 2u * sound.length;
    m->playing = sound.start != silent_sound.start && sound.length;
}

void mixer_restart(unsigned voice, struct paula_sound sound, struct paula_sound next)
{
    struct mixed_voice *m = &voices[voice];
    begin_pass(m, sound);
    m->fraction = 0;
    m->next = next;
}

void mixer_queue(unsigned voice, struct paula_sound next)
{
    voices[voice].next = next;
}

void mixer_set(unsigned voice, u16 period, u16 volume)
{
    voices[voice].period = period;
    voices[voice].volume = volume > 64 ? 64 : volume;
}

/* count bytes read from base in 16.16 steps, scaled through table and added
   into out; the fraction's carry moves the place (addx), which C cannot say. */
static const s8 *mix_bytes(s8 *out, u16 count, const s8 *base, const s8 *table, u16 *fraction, u32 step)
{
    u16 index = 0, value = 0, scaled_value, place = *fraction;
    u16 left = (u16)(count - 1);
    const u16 whole = (u16)(step >> 16), part = (u16)step;
    __asm__ volatile("1: move.b (%[base],%[index].w),%[value]\n"
                     "   move.b (%[table],%[value].w),%[scaled]\n"
                     "   add.b %[scaled],(%[out])+\n"
                     "   add.w %[part],%[place]\n"
                     "   addx.w %[whole],%[index]\n"
                     "   dbra %[left],1b\n"
                     : [out] "+a"(out), [index] "+d"(index), [place] "+d"(place), [left] "+d"(left),
                       [value] "+d"(value), [scaled] "=&d"(scaled_value)
                     : [base] "a"(base), [table] "a"(table), [part] "d"(part), [whole] "d"(whole)
                     : "cc", "memory");
    *fraction = place;
    return base + index;
}

/* Output bytes (up to most) before the place reaches the pass's end. */
static u16 bytes_to_end(const struct mixed_voice *m, u32 step, u16 most)
{
    const u32 left = (u32)(m->end - m->base);
    if (left > (step >> 16) * most + most)
        return most;
    const u32 count = ((left << 16) - m->fraction + step - 1) / step;
    return count < most ? (u16)count : most;
}

static void mix_voice(struct mixed_voice *m, s8 *out)
{
    if (!m->playing || m->period < SHORTEST_PERIOD || !m->volume)
        return;
    const u32 whole = divide_unsigned(MIX_PERIOD, m->period);
    const u32 step = whole << 16 | divide_unsigned((MIX_PERIOD - whole * m->period) << 16, m->period);
    const s8 *table = scaled[m->volume];
    u16 done = 0;
    while (done < MIX_BYTES) {
        const u16 count = bytes_to_end(m, step, (u16)(MIX_BYTES - done));
        if (count) {
            m->base = mix_bytes(out + done, count, m->base, table, &m->fraction, step);
            done = (u16)(done + count);
        }
        if (m->base < m->end)
            continue;
        const u32 past = (u32)(m->base - m->end);
        begin_pass(m, m->next);
        if (!m->playing)
            return;
        const u32 length = (u32)(m->end - m->base);
        m->base += past < length ? past : past % length;
    }
}

void mixer_tick(void)
{
    const u16 bit = INTREQ_AUDIO << MIXED_CHANNEL;
    if (!(INTREQR & bit))
        return;
    INTREQ = bit;
    const unsigned queued = turn == MIX_BUFFERS - 1 ? 0 : turn + 1u;
    const unsigned mixed = queued == MIX_BUFFERS - 1 ? 0 : queued + 1u;
    turn = (u8)queued;
    AUDIO[MIXED_CHANNEL].location = buffers[queued];
    s8 *out = buffers[mixed];
    memset(out, 0, MIX_BYTES);
    for (unsigned n = 0; n < MIXED_VOICES; n++)
        mix_voice(&voices[n], out);
}
