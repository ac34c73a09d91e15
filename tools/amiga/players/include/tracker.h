/* What our tracker players share: samples as Paula plays them, a voice
   started with its loop queued for the next tick, periods kept to the
   three octaves, and where the song ends. */
#pragma once

#include "player.h"

enum { SHORTEST_PERIOD = 113, LONGEST_PERIOD = 856 };

struct paula_sample {
    const s8 *start; /* 0: none */
    u16 length;      /* words */
    const s8 *loop;  /* the silent word without a loop */
    u16 loop_length;
    u8 volume;
};

/* What Paula plays for a voice on its channel. */
struct paula_voice {
    const struct paula_sample *sample;
    u16 period;
    s16 volume;
    u8 loop_pending;
};

extern const s16 silent_word;

u16 clamp_period(s32 period);
s16 clamp_volume(s16 volume);
/* The highest pattern number of an order list. */
unsigned largest_order(const u8 *orders, unsigned count);
/* The sample from its start (its DMA switched on by start_voices). */
void start_sample(struct paula_voice *v, unsigned channel);
/* One tick of four voices: each sample started the tick before goes on to
   its loop; the row on the tick that starts one, else the effects; then
   Paula gets each voice's period and volume and starts the samples. */
void play_tick(struct paula_voice *(*voice)(unsigned channel), int row_tick, void (*row)(void),
               void (*effect)(unsigned channel));
/* The position played after position: target, or the first past the end.
   The song ends where it would play again from an earlier position. */
unsigned next_position(unsigned position, unsigned target, unsigned length);
