/* Four voices mixed in software into Paula's fourth channel, each with
   Paula's own registers and loop: a new start and length take effect when
   the voice's sample next ends. */
#pragma once
#include "player.h"

enum { MIXED_VOICES = 4, MIXED_CHANNEL = 3 };

struct mixed_voice {
    const s8 *location;
    u16 length; /* words */
    u16 period;
    u16 volume;
    u8 on;
    u16 restarts;   /* sample starts since the player last looked */
    const s8 *pointer;
    u32 remaining;  /* bytes of the playing pass */
    u32 position;   /* in it, 1/256 bytes */
};

extern struct mixed_voice mixed[MIXED_VOICES];

/* Starts Paula's channel on the mix, silent voices. */
void mixer_start(void);
void mixer_switch(unsigned n, int on);
/* Mixes what Paula plays in one tick of `timer` CIA ticks. */
void mixer_tick(u16 timer);
