/* Voices mixed in software into one Paula channel: buffers Paula plays at a
   fixed rate, three in turn, each mixed when Paula has taken the one before
   it. A voice steps through its sample at its period, then round the pass
   after it, or stops. */
#pragma once
#include "player.h"

enum {
    /* A mix buffer of MIX_BYTES at period MIX_PERIOD (8.7 kHz) lasts a
       little longer than a 50 Hz tick on PAL and NTSC machines alike
       (72160 Paula cycles against 70935 and 71591). */
    MIX_PERIOD = 410,
    MIX_BYTES = 176,
    MIX_BUFFERS = 3,
};

/* A sample byte times a volume 0-64, shifted down: 6 for a voice at full
   scale, 8 for four voices that fit a byte together. */
typedef s8 mix_volumes[65][256];
void fill_mix_volumes(mix_volumes table, unsigned shift);

struct mix_voice {
    const s8 *base, *end;      /* its place (and a fraction), the end of the pass */
    const s8 *loop, *loop_end; /* the pass after it; loop 0: it stops */
    u16 fraction;
    u32 step;  /* 16.16 bytes an output byte */
    u16 reach; /* bytes a buffer may take at most */
    u8 playing;
};

/* The step at a period of 113 or more. */
void set_mix_period(struct mix_voice *v, u16 period);
/* The voice's bytes added into a buffer through a volume table. */
void mix_voice(struct mix_voice *v, const s8 *table, s8 *out);

struct mix_channel {
    s8 buffers[MIX_BUFFERS][MIX_BYTES] __attribute__((aligned(2)));
    u8 turn; /* the buffer queued */
};

/* The channel starts on a silent buffer, the next one queued. */
void start_mix_channel(struct mix_channel *m, unsigned channel);
/* When Paula has taken the queued buffer: the next one queued and the one
   after it, cleared, to mix into; else 0. Paula never meets a buffer
   being written. */
s8 *next_mix_buffer(struct mix_channel *m, unsigned channel);
