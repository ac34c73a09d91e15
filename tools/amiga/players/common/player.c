/* What our C players do alike: the check and the start through the player's
   own player_layout, the audio channels taken and given back, silence, the
   subsong range, sounds started and queued on Paula's channels, the loop
   registers of a started sound, chip memory. */
#include "player.h"

s32 player_check(void)
{
    return player_layout(globals->check_data, globals->check_size) ? 0 : -1;
}

s32 player_init(void)
{
    u32 size;
    const u8 *module = list_data(0, &size);
    if (!player_layout(module, size))
        return -1;
    return call_service(globals->audio_alloc);
}

s32 player_end(void)
{
    return call_service(globals->audio_free);
}

static const s16 silent_word __attribute__((aligned(2)));
const struct paula_sound silent_sound = {(const s8 *)&silent_word, 1};
static struct paula_sound queued[4];
static unsigned restarted, pending;

void silence_channels(void)
{
    DMACON = 0x000F;
    for (int n = 0; n < 4; n++)
        AUDIO[n].volume = 0;
    restarted = pending = 0;
}

void restart_channel(unsigned channel, struct paula_sound sound, struct paula_sound next)
{
    DMACON = (u16)(1u << channel);
    AUDIO[channel].location = sound.start;
    AUDIO[channel].length = sound.length;
    restarted |= 1u << channel;
    queue_sound(channel, next);
}

void queue_sound(unsigned channel, struct paula_sound next)
{
    queued[channel] = next;
    pending |= 1u << channel;
}

void start_channels(void)
{
    if (restarted)
        DMACON = (u16)(DMA_SET | DMA_MASTER | restarted);
    for (unsigned channel = 0; channel < 4; channel++) {
        unsigned bit = 1u << channel;
        if ((pending & bit) && !(restarted & bit)) {
            AUDIO[channel].location = queued[channel].start;
            AUDIO[channel].length = queued[channel].length;
            pending &= ~bit;
        }
    }
    restarted = 0;
}

void *allocate_chip(u32 size)
{
    register u32 d0 __asm__("d0") = size;
    register u32 d1 __asm__("d1") = 2; /* MEMF_CHIP */
    __asm__ volatile("move.l %%a6,-(%%sp)\n\tmove.l 4.w,%%a6\n\tjsr -198(%%a6)\n\tmove.l (%%sp)+,%%a6"
                     : "+d"(d0), "+d"(d1)
                     :
                     : "a0", "a1", "cc", "memory");
    return (void *)d0;
}

s32 player_end_sound(void)
{
    silence_channels();
    return 0;
}

__attribute__((used)) u16 last_subsong;

/* The range goes back in two registers: d0 the first, d1 the last. */
__asm__("        .text\n"
        "        .even\n"
        "        .globl  subsong_range\n"
        "subsong_range:\n"
        "        moveq   #0,%d0\n"
        "        moveq   #0,%d1\n"
        "        move.w  last_subsong,%d1\n"
        "        rts\n");

void write_pending_loop(struct audio_channel *channel, struct pending_loop *loop)
{
    if (!loop->pending)
        return;
    channel->location = loop->location;
    channel->length = loop->length;
    loop->pending = 0;
}
