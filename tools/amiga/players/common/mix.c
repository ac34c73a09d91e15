/* Voices mixed in software into one Paula channel. */
#include "mix.h"

#define INTREQR (*(volatile u16 *)0xDFF01E)
#define INTREQ (*(volatile u16 *)0xDFF09C)
enum { INTREQ_AUDIO = 0x0080 };

typedef u32 __attribute__((may_alias)) mix_long;

/* By sums, which the 68000 does faster than products. */
void fill_mix_volumes(mix_volumes table, unsigned shift)
{
    for (int volume = 0; volume <= 64; volume++) {
        s16 product = (s16)(-128 * volume);
        for (int value = -128; value < 128; value++, product = (s16)(product + volume))
            table[volume][(u8)value] = (s8)(product >> shift);
    }
}

void set_mix_period(struct mix_voice *v, u16 period)
{
    const u32 whole = divide_unsigned(MIX_PERIOD, period);
    const u32 rest = MIX_PERIOD - (u32)multiply_signed((s16)whole, (s16)period);
    v->step = whole << 16 | divide_unsigned(rest << 16, period);
    v->reach = (u16)((whole + 1) * MIX_BYTES);
}

/* The 68000 code of an output byte: the sample byte at base + index,
   scaled through table, added into out; the place moves on by the step,
   the carry of the fraction's add moving its whole part. C cannot say
   that carry. */
#define MIX_BYTE                                      \
    "1: move.b (%[base],%[index].w),%[value]\n"       \
    "   move.b (%[table],%[value].w),%[value]\n"      \
    "   add.b %[value],(%[out])+\n"                   \
    "   add.w %[step_fraction],%[frac]\n"             \
    "   addx.w %[step_whole],%[index]\n"
#define MIX_OUTPUTS \
    [out] "+a"(out), [index] "+d"(index), [frac] "+d"(frac), [counter] "+d"(counter), [value] "+d"(value)
#define MIX_INPUTS \
    [base] "a"(base), [table] "a"(table), [step_fraction] "d"(step_fraction), [step_whole] "d"(step_whole)

/* count output bytes from base + index on, read in steps of 16.16, scaled
   through table and added into out; round a loop of length bytes (under
   32 KiB) at base, or with length 0 straight on. The index after them. */
static u16 mix_bytes(s8 *out, unsigned count, const s8 *base, u16 index, u16 length, const s8 *table,
                     u16 *fraction, u32 step)
{
    u16 value = 0, frac = *fraction;
    u16 counter = (u16)(count - 1);
    const u16 step_whole = (u16)(step >> 16), step_fraction = (u16)step;
    if (!length)
        __asm__ volatile(MIX_BYTE "   dbra %[counter],1b\n" : MIX_OUTPUTS : MIX_INPUTS : "cc", "memory");
    else
        __asm__ volatile(MIX_BYTE "   cmp.w %[length],%[index]\n"
                                  "   dbcc %[counter],1b\n"
                                  "   bcs.s 3f\n"
                                  "2: sub.w %[length],%[index]\n"
                                  "   cmp.w %[length],%[index]\n"
                                  "   bcc.s 2b\n"
                                  "   dbra %[counter],1b\n"
                                  "3:\n"
                         : MIX_OUTPUTS
                         : MIX_INPUTS, [length] "d"(length)
                         : "cc", "memory");
    *fraction = frac;
    return index;
}

/* Output bytes a voice plays before its place reaches end (up to most), or
   fewer: by the 68000's division, with a step of under 4 bytes (periods
   of 103 and more) cut to 16 bits and rounded up. Never 0. */
static unsigned bytes_before_end(const struct mix_voice *v, unsigned most)
{
    const u32 left = (u32)(v->end - v->base);
    if (left > v->reach)
        return most;
    const u16 count = divide_unsigned(((left << 16) - v->fraction) >> 2, (u16)((v->step >> 2) + 1));
    return count == 0 ? 1 : count < most ? count : most;
}

void mix_voice(struct mix_voice *v, const s8 *table, s8 *out)
{
    if (!v->playing || !v->step)
        return;
    unsigned done = 0;
    while (done < MIX_BYTES) {
        if (v->end == v->loop_end && v->base >= v->loop && v->loop && v->loop_end - v->loop < 0x8000) {
            /* In its loop: round it to the buffer's end. */
            v->base = v->loop + mix_bytes(out + done, MIX_BYTES - done, v->loop, (u16)(v->base - v->loop),
                                          (u16)(v->loop_end - v->loop), table, &v->fraction, v->step);
            return;
        }
        const unsigned count = bytes_before_end(v, MIX_BYTES - done);
        v->base += mix_bytes(out + done, count, v->base, 0, 0, table, &v->fraction, v->step);
        done += count;
        if (v->base < v->end)
            continue;
        if (!v->loop || v->loop_end <= v->loop) {
            v->playing = 0;
            return;
        }
        const u32 length = (u32)(v->loop_end - v->loop);
        u32 over = (u32)(v->base - v->end);
        while (over >= length)
            over -= length;
        v->base = v->loop + over;
        v->end = v->loop_end;
    }
}

void start_mix_channel(struct mix_channel *m, unsigned channel)
{
    struct audio_channel *ch = &AUDIO[channel];
    memset(m->buffers, 0, sizeof m->buffers);
    ch->location = m->buffers[0];
    ch->length = MIX_BYTES / 2;
    ch->period = MIX_PERIOD;
    ch->volume = 64;
    INTREQ = (u16)(INTREQ_AUDIO << channel);
    DMACON = (u16)(DMA_SET | DMA_MASTER | 1u << channel);
    ch->location = m->buffers[1];
    m->turn = 1;
}

s8 *next_mix_buffer(struct mix_channel *m, unsigned channel)
{
    const u16 bit = (u16)(INTREQ_AUDIO << channel);
    if (!(INTREQR & bit))
        return 0;
    INTREQ = bit;
    const unsigned queued = m->turn == MIX_BUFFERS - 1 ? 0 : m->turn + 1u;
    const unsigned mixed = queued == MIX_BUFFERS - 1 ? 0 : queued + 1u;
    m->turn = (u8)queued;
    AUDIO[channel].location = m->buffers[queued];
    mix_long *out = (mix_long *)m->buffers[mixed];
    for (unsigned n = 0; n < MIX_BYTES / 4; n++)
        out[n] = 0;
    return m->buffers[mixed];
}
