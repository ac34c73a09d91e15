/* The interface between a C player and the score: what the player defines,
   and the score's services it may call. Every function runs on the 68000
   with interrupts of the player's level masked, so no locking is needed. */
#ifndef AMIGA_PLAYER_H
#define AMIGA_PLAYER_H

#include <stdint.h>

/* Defined by the player. */
extern const char player_name[];
extern const char player_creator[];
/* 0 when data (size bytes) is a module this player plays. */
int player_check(const uint8_t* data, uint32_t size);
/* Prepares the module checked before; 0 when it can be played. */
int player_init(const uint8_t* data, uint32_t size);
/* Starts subsong (within player_subsongs' range) from its beginning. */
void player_start(unsigned subsong);
/* One tick of the replay, from the timer interrupt. */
void player_interrupt(void);
/* The subsong range; a player without this has the subsong 0 only. */
void player_subsongs(unsigned* lowest, unsigned* highest);

/* The score's services. */
/* The song has played once through (or has ended). */
void amiga_song_end(void);
/* The player's interrupt comes every cia_ticks ticks of 709379 Hz (PAL). */
void amiga_set_timer(uint16_t cia_ticks);

/* The default interrupt rate: 50 Hz. */
#define AMIGA_TIMER_50HZ 14187

/* Module data is read byte by byte: words and longs in it may be odd. */
static inline uint16_t be16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
static inline uint32_t be32(const uint8_t* p)
{
    return (uint32_t)be16(p) << 16 | be16(p + 2);
}

void* memset(void* destination, int value, unsigned long size);
void* memcpy(void* destination, const void* source, unsigned long size);

#endif
