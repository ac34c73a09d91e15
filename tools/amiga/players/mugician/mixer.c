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
    const s8 *start, *end; /* the pass playing */
    const s8 *base;        /* the place in it, plus the fraction */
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
    m->start = m->base = sound.start;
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

/* Up to count bytes read from base + *place in 16.16 steps, scaled through
   table and added into out (the fraction's carry moves the place: addx,
   which C cannot say). At limit the place goes back by wrap, or with no wrap
   the run stops there. The bytes done; *place moved on. */
static u16 mix_bytes(s8 *out, u16 count, const s8 *base, u16 *place_in, u16 limit, u16 wrap, const s8 *table,
                     u16 *fraction, u32 step)
{
    u16 index = *place_in, value = 0, scaled_value, place = *fraction;
    u16 left = (u16)(count - 1);
    const u16 whole = (u16)(step >> 16), part = (u16)step;
    __asm__ volatile("1: move.b (%[base],%[index].w),%[value]\n"
                     "   move.b (%[table],%[value].w),%[scaled]\n"
                     "   add.b %[scaled],(%[out])+\n"
                     "   add.w %[part],%[place]\n"
                     "   addx.w %[whole],%[index]\n"
                     "   cmp.w %[limit],%[index]\n"
                     "   dbcc %[left],1b\n"
                     "   bcs.s 2f\n"
                     "   tst.w %[wrap]\n"
                     "   beq.s 2f\n"
                     "   sub.w %[wrap],%[index]\n"
                     "   dbra %[left],1b\n"
                     "2:\n"
                     : [out] "+a"(out), [index] "+d"(index), [place] "+d"(place), [left] "+d"(left),
                       [value] "+d"(value), [scaled] "=&d"(scaled_value)
                     : [base] "a"(base), [table] "a"(table), [part] "d"(part), [whole] "d"(whole),
                       [limit] "d"(limit), [wrap] "dm"(wrap)
                     : "cc", "memory");
    *fraction = place;
    *place_in = index;
    /* Stopped at the limit the counter is what remains; run out it is -1. */
    return (u16)(count - (left == 0xFFFF ? 0 : left));
}

/* At the end of a pass, the next one from as far into it as the place ran past. */
static void next_pass(struct mixed_voice *m)
{
    const u32 past = (u32)(m->base - m->end);
    begin_pass(m, m->next);
    if (!m->playing)
        return;
    const u32 length = (u32)(m->end - m->base);
    m->base += past < length ? past : past % length;
}

static void mix_voice(struct mixed_voice *m, s8 *out)
{
    if (!m->playing || m->period < SHORTEST_PERIOD || !m->volume)
        return;
    const u32 whole = divide_unsigned(MIX_PERIOD, m->period);
    const u32 rest = MIX_PERIOD - (u32)multiply_signed((s16)whole, (s16)m->period);
    const u32 step = whole << 16 | divide_unsigned(rest << 16, m->period);
    const s8 *table = scaled[m->volume];
    u16 done = 0;
    while (done < MIX_BYTES && m->playing) {
        /* A short pass is read from its start, wrapping inside the run when
           it loops onto itself and one step cannot leap past it all; a long
           one from the place, which a buffer moves far less than 0x7FFF. */
        const u32 length = (u32)(m->end - m->start), left = (u32)(m->end - m->base);
        const int short_pass = length <= 0x7FFF;
        const int loops = m->next.start == m->start && 2u * m->next.length == length;
        const s8 *from = short_pass ? m->start : m->base;
        const u16 limit = short_pass ? (u16)length : left > 0x7FFF ? 0x7FFF : (u16)left;
        const u16 wrap = short_pass && loops && length > whole ? (u16)length : 0;
        u16 place = (u16)(m->base - from);
        done = (u16)(done + mix_bytes(out + done, (u16)(MIX_BYTES - done), from, &place, limit, wrap, table,
                                      &m->fraction, step));
        m->base = from + place;
        if (m->base >= m->end)
            next_pass(m);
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
    u32 *out = (u32 *)buffers[mixed];
    for (unsigned n = 0; n < MIX_BYTES / 4; n++)
        out[n] = 0;
    for (unsigned n = 0; n < MIXED_VOICES; n++)
        mix_voice(&voices[n], buffers[mixed]);
}
