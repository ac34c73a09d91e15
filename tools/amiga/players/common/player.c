/* What our C players do alike: the check and the start through the player's
   own player_layout, the audio channels taken and given back, silence. */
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
