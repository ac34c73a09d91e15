#include "tracker.h"

const s16 silent_word __attribute__((aligned(2)));
static unsigned start_mask;

u16 clamp_period(s32 period)
{
    return (u16)(period < SHORTEST_PERIOD ? SHORTEST_PERIOD : period > LONGEST_PERIOD ? LONGEST_PERIOD : period);
}

s16 clamp_volume(s16 volume)
{
    return volume < 0 ? 0 : volume > 64 ? 64 : volume;
}

unsigned largest_order(const u8 *orders, unsigned count)
{
    unsigned most = 0;
    for (unsigned i = 0; i < count; i++)
        if (orders[i] > most)
            most = orders[i];
    return most;
}

void start_sample(struct paula_voice *v, unsigned channel)
{
    struct audio_channel *ch = &AUDIO[channel];
    DMACON = (u16)(1u << channel);
    if (!v->sample || !v->sample->start)
        return;
    ch->location = v->sample->start;
    ch->length = v->sample->length;
    ch->period = v->period;
    start_mask |= 1u << channel;
    v->loop_pending = 1;
}

static void queue_loop(struct paula_voice *v, unsigned channel)
{
    if (!v->loop_pending)
        return;
    v->loop_pending = 0;
    AUDIO[channel].location = v->sample->loop;
    AUDIO[channel].length = v->sample->loop_length;
}

static void set_voice(const struct paula_voice *v, unsigned channel)
{
    AUDIO[channel].period = v->period;
    AUDIO[channel].volume = (u16)v->volume;
}

static void start_voices(void)
{
    if (start_mask)
        DMACON = (u16)(DMA_SET | DMA_MASTER | start_mask);
    start_mask = 0;
}

void play_tick(struct paula_voice *(*voice)(unsigned channel), int row_tick, void (*row)(void),
               void (*effect)(unsigned channel))
{
    for (unsigned channel = 0; channel < 4; channel++)
        queue_loop(voice(channel), channel);
    if (row_tick)
        row();
    else
        for (unsigned channel = 0; channel < 4; channel++)
            effect(channel);
    for (unsigned channel = 0; channel < 4; channel++)
        set_voice(voice(channel), channel);
    start_voices();
}

unsigned next_position(unsigned position, unsigned target, unsigned length)
{
    if (target >= length)
        target = 0;
    if (target <= position)
        song_end();
    return target;
}
