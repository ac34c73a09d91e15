/* What our C players do alike: the check and the start through the player's
   own player_layout, the audio channels taken and given back, silence, the
   subsong range and the loop registers of a started sound. */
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

void silence_channels(void)
{
    DMACON = 0x000F;
    for (int n = 0; n < 4; n++)
        AUDIO[n].volume = 0;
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

void write_pending_loop(int channel, struct pending_loop *loop)
{
    if (!loop->pending)
        return;
    AUDIO[channel].location = loop->location;
    AUDIO[channel].length = loop->length;
    loop->pending = 0;
}
