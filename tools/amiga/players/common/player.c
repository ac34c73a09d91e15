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
