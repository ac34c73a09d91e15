/* Mugician II's voices 4-7, mixed in software into Paula's fourth channel.
   Each voice behaves as a Paula channel: a sound plays once, then the sound
   queued after it loops (the silent sound stops the voice). */
#pragma once
#include "player.h"

enum { MIXED_VOICES = 4, MIXED_CHANNEL = 3 };

/* Silent voices; the channel starts playing the mix. */
void mixer_start(void);
void mixer_restart(unsigned voice, struct paula_sound sound, struct paula_sound next);
void mixer_queue(unsigned voice, struct paula_sound next);
/* Volume 0-64; periods below 125 are muted. */
void mixer_set(unsigned voice, u16 period, u16 volume);
/* Once a tick: when Paula has begun the queued buffer, the next is queued
   and the one after it mixed. */
void mixer_tick(void);
