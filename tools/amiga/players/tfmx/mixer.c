/* The mix plays from a ring that Paula loops over at a fixed period; each
   tick writes what Paula reads in a tick, half the ring ahead of it. Both
   run on the same clock, so the distance stays. */
#include "mixer.h"
#include "mix.h"

enum {
    RING_PERIOD = 322, /* 11 kHz */
    RING_BYTES = 2048,
    MAX_TICK_SAMPLES = 1024,
};

struct mixed_voice mixed[MIXED_VOICES];

static s8 ring[RING_BYTES] __attribute__((aligned(2)));
static s16 sum[MAX_TICK_SAMPLES];
static mix_volumes scaled; /* sample x volume / 256: four voices fit a byte */
static u32 write_at, clocks;

void mixer_start(void)
{
    static int scaled_once;
    if (!scaled_once)
        fill_mix_volumes(scaled, 8);
    scaled_once = 1;
    memset(mixed, 0, sizeof mixed);
    memset(ring, 0, sizeof ring);
    write_at = RING_BYTES / 2;
    clocks = 0;
    struct audio_channel *c = &AUDIO[MIXED_CHANNEL];
    c->location = ring;
    c->length = RING_BYTES / 2;
    c->period = RING_PERIOD;
    c->volume = 64;
    DMACON = (u16)(DMA_SET | DMA_MASTER | (1u << MIXED_CHANNEL));
}

static void latch(struct mixed_voice *m)
{
    m->pointer = m->location;
    m->remaining = 2UL * (m->length ? m->length : 1);
    m->restarts++;
}

void mixer_switch(unsigned n, int on)
{
    struct mixed_voice *m = &mixed[n];
    if (on && !m->on) {
        latch(m);
        m->position = 0;
    }
    m->on = (u8)on;
}

static void add_voice(struct mixed_voice *m, unsigned count)
{
    if (!m->on || !m->pointer || m->period < 113)
        return;
    const s8 *table = scaled[m->volume > 64 ? 64 : m->volume];
    const u32 step = divide_unsigned((u32)RING_PERIOD << 8, m->period);
    u32 position = m->position;
    for (unsigned i = 0; i < count; i++) {
        while ((position >> 8) >= m->remaining) {
            position -= m->remaining << 8;
            latch(m);
        }
        sum[i] = (s16)(sum[i] + table[(u8)m->pointer[position >> 8]]);
        position += step;
    }
    m->position = position;
}

void mixer_tick(u16 timer)
{
    clocks += 5UL * timer;
    unsigned count = divide_unsigned(clocks, RING_PERIOD);
    clocks -= (u32)count * RING_PERIOD;
    if (count > MAX_TICK_SAMPLES)
        count = MAX_TICK_SAMPLES;
    memset(sum, 0, count * sizeof sum[0]);
    for (unsigned n = 0; n < MIXED_VOICES; n++)
        add_voice(&mixed[n], count);
    for (unsigned i = 0; i < count; i++) {
        ring[write_at] = (s8)sum[i];
        write_at = (write_at + 1) & (RING_BYTES - 1);
    }
}
