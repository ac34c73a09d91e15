/* Paula's audio registers as the 68000 sees them. */
#ifndef PAULA_H
#define PAULA_H

#include <stdint.h>

struct paula_channel {
    const void* volatile start;  /* AUDxLC: even address in chip memory */
    volatile uint16_t length;    /* AUDxLEN: words */
    volatile uint16_t period;    /* AUDxPER: clock ticks a sample */
    volatile uint16_t volume;    /* AUDxVOL: 0-64 */
    volatile uint16_t data;
    uint16_t unused[2];
};

_Static_assert(sizeof(struct paula_channel) == 16, "one channel's registers");

#define PAULA_DMACON (*(volatile uint16_t*)0xDFF096)
#define PAULA_CHANNELS ((struct paula_channel*)0xDFF0A0)
/* DMACON: set the bits given (else clear them); DMA on for the channels. */
#define DMACON_SET 0x8000
#define DMACON_ENABLE 0x0200

/* Stops the channels in mask (bit n: channel n). */
static inline void paula_stop(unsigned mask) { PAULA_DMACON = (uint16_t)(mask & 15); }
/* Starts the channels in mask from their start registers. */
static inline void paula_start(unsigned mask)
{
    PAULA_DMACON = (uint16_t)(DMACON_SET | DMACON_ENABLE | (mask & 15));
}

#endif
