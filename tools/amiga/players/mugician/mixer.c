/* Four voices through the common mixer, each a Paula channel's sound
   with its queued loop. */
#include "mixer.h"
#include "mix.h"

enum { SHORTEST_PERIOD = 125 };

static struct {
    struct mix_voice voice[MIXED_VOICES];
    u16 period[MIXED_VOICES], volume[MIXED_VOICES];
    struct mix_channel channel;
    /* A sample scaled by a volume and a quarter, so that four voices fit a byte. */
    mix_volumes volumes;
} mixer;

void mixer_start(void)
{
    static u8 filled;
    if (!filled)
        fill_mix_volumes(mixer.volumes, 8);
    filled = 1;
    memset(mixer.voice, 0, sizeof mixer.voice);
    memset(mixer.period, 0, sizeof mixer.period);
    memset(mixer.volume, 0, sizeof mixer.volume);
    start_mix_channel(&mixer.channel, MIXED_CHANNEL);
}

static int is_silent(struct paula_sound sound)
{
    return sound.start == silent_sound.start || !sound.length;
}

void mixer_queue(unsigned voice, struct paula_sound next)
{
    struct mix_voice *m = &mixer.voice[voice];
    m->loop = is_silent(next) ? 0 : next.start;
    m->loop_end = m->loop ? next.start + 2u * next.length : 0;
}

void mixer_restart(unsigned voice, struct paula_sound sound, struct paula_sound next)
{
    struct mix_voice *m = &mixer.voice[voice];
    m->base = sound.start;
    m->end = sound.start + 2u * sound.length;
    m->fraction = 0;
    m->playing = !is_silent(sound);
    mixer_queue(voice, next);
}

void mixer_set(unsigned voice, u16 period, u16 volume)
{
    if (period >= SHORTEST_PERIOD && period != mixer.period[voice])
        set_mix_period(&mixer.voice[voice], period);
    mixer.period[voice] = period;
    mixer.volume[voice] = volume > 64 ? 64 : volume;
}

void mixer_tick(void)
{
    s8 *out = next_mix_buffer(&mixer.channel, MIXED_CHANNEL);
    if (!out)
        return;
    for (unsigned n = 0; n < MIXED_VOICES; n++)
        if (mixer.period[n] >= SHORTEST_PERIOD && mixer.volume[n])
            mix_voice(&mixer.voice[n], mixer.volumes[mixer.volume[n]], out);
}
