/* What a C player sees of the score and the Amiga: the global base the score
   hands over in a5, its services, the tags of a player's header, Paula's
   registers and the filter. A player defines player_tags. */
#pragma once

typedef unsigned char u8;
typedef signed char s8;
typedef unsigned short u16;
typedef short s16;
typedef unsigned long u32;
typedef long s32;

/* The global base, as deliplayer.i lays it out. */
struct dtg {
    u32 unused0;
    void *dos_base;
    u32 unused8[6];
    char *path;
    const u8 *check_data;
    u32 check_size;
    u16 sound_number, sound_volume, left_balance, right_balance, led;
    u16 timer;            /* CIA ticks per interrupt */
    void *get_list_data;  /* d0 index -> a0 address, d0 size */
    void *load_file;
    void *copy_dir;
    void *copy_file;
    void *copy_string;
    void *audio_alloc;
    void *audio_free;
    void *start_int;
    void *stop_int;
    void *song_end;
    void *cut_suffix;
    void *set_timer;      /* timer into the CIA */
    void *wait_audio_dma;
};
_Static_assert(__builtin_offsetof(struct dtg, check_data) == 36, "global base layout");
_Static_assert(__builtin_offsetof(struct dtg, timer) == 54, "global base layout");
_Static_assert(__builtin_offsetof(struct dtg, wait_audio_dma) == 104, "global base layout");

/* The score calls every tag function with the global base in a5; players
   are built with a5 kept for it. */
register struct dtg *globals __asm__("a5");

#define DTP_TAG(n) (0x80004454UL + (n))
enum {
    DTP_PlayerVersion = DTP_TAG(4),
    DTP_PlayerName = DTP_TAG(5),
    DTP_Creator = DTP_TAG(6),
    DTP_Check1 = DTP_TAG(7),
    DTP_Check2 = DTP_TAG(8),
    DTP_ExtLoad = DTP_TAG(9),
    DTP_Interrupt = DTP_TAG(10),
    DTP_SubSongRange = DTP_TAG(14),
    DTP_InitPlayer = DTP_TAG(15),
    DTP_EndPlayer = DTP_TAG(16),
    DTP_InitSound = DTP_TAG(17),
    DTP_EndSound = DTP_TAG(18),
};

struct tag {
    u32 tag;
    u32 value;
};
extern const struct tag player_tags[];

/* A player defines player_layout: whether the module holds together, and
   the player's view of it set. common/player.c builds on it. */
int player_layout(const u8 *module, u32 size);
s32 player_check(void);
s32 player_init(void);
s32 player_end(void);
void silence_channels(void);
/* DTP_EndSound for a player that has nothing more to do: silence. */
s32 player_end_sound(void);

/* DTP_SubSongRange: subsongs 0 to last_subsong, which the player sets. */
extern u16 last_subsong;
s32 subsong_range(void);

/* The loop a started sound goes on with, written into Paula at the next tick. */
struct pending_loop {
    const s8 *location;
    u16 length;  /* words */
    u8 pending;
};
struct audio_channel;
void write_pending_loop(struct audio_channel *channel, struct pending_loop *loop);

/* A stretch of sample data as Paula plays it. */
struct paula_sound {
    const s8 *start;
    u16 length; /* words */
};
extern const struct paula_sound silent_sound;
/* A channel started anew from `sound` (its DMA off now, on again at
   start_channels), then `next` on its following passes. */
void restart_channel(unsigned channel, struct paula_sound sound, struct paula_sound next);
/* The sound for a playing channel's next pass. */
void queue_sound(unsigned channel, struct paula_sound next);
/* At the end of a tick: the restarted channels play; the others' queued
   sounds are written (the restarted ones' at the next tick). */
void start_channels(void);

/* The tags every player lists; a player adds its own, then {0, 0}. */
#define PLAYER_TAGS(name, creator, init_sound, end_sound, interrupt)                              \
    {DTP_PlayerName, (u32)(name)}, {DTP_Creator, (u32)(creator)}, {DTP_Check2, (u32)player_check}, \
        {DTP_InitPlayer, (u32)player_init}, {DTP_EndPlayer, (u32)player_end},                      \
        {DTP_InitSound, (u32)(init_sound)}, {DTP_EndSound, (u32)(end_sound)},                      \
        {DTP_Interrupt, (u32)(interrupt)}

/* A service taking nothing and giving d0. */
static inline s32 call_service(void *service)
{
    register s32 d0 __asm__("d0");
    __asm__ volatile("jsr (%1)" : "=d"(d0) : "a"(service) : "d1", "a0", "a1", "cc", "memory");
    return d0;
}

/* File `index` of the list (0: the module) -> its address, *size its bytes. */
static inline const u8 *list_data(s32 index, u32 *size)
{
    register s32 d0 __asm__("d0") = index;
    register const u8 *a0 __asm__("a0");
    __asm__ volatile("jsr (%2)" : "+d"(d0), "=a"(a0) : "a"(globals->get_list_data) : "d1", "a1", "cc", "memory");
    *size = (u32)d0;
    return a0;
}

static inline void song_end(void)
{
    call_service(globals->song_end);
}

/* Paula. */
struct audio_channel {
    const void *volatile location;
    volatile u16 length;  /* words */
    volatile u16 period;
    volatile u16 volume;
    volatile u16 data;
    u16 unused[2];
};
#define AUDIO ((struct audio_channel *)0xDFF0A0)
_Static_assert(sizeof(struct audio_channel) == 16, "Paula channel registers");
#define DMACON (*(volatile u16 *)0xDFF096)
#define DMA_SET 0x8000
#define DMA_MASTER 0x0200
#define CIAA_PRA (*(volatile u8 *)0xBFE001)
#define CIAA_DDRA (*(volatile u8 *)0xBFE201)

/* The low-pass filter: on when CIA A's LED line (an output, as the system
   sets it) is low. */
static inline void set_filter(int on)
{
    CIAA_DDRA |= 2;
    if (on)
        CIAA_PRA &= (u8)~2;
    else
        CIAA_PRA |= 2;
}

/* A big-endian word at any address: two byte reads, which gcc would merge
   into one word read (a fault at an odd address on the 68000). */
static inline __attribute__((always_inline)) u16 read_word(const u8 *p)
{
    u16 high = p[0];
    __asm__("" : "+d"(high));
    return (u16)(high << 8 | p[1]);
}

static inline __attribute__((always_inline)) u32 read_long(const u8 *p)
{
    return (u32)read_word(p) << 16 | read_word(p + 2);
}

/* 16 x 16 bits by the 68000's own instruction (gcc calls a library routine). */
static inline s32 multiply_signed(s16 a, s16 b)
{
    s32 product = a;
    __asm__("muls.w %1,%0" : "+d"(product) : "dm"(b) : "cc");
    return product;
}

/* Division by the 68000's own instructions; the quotient must fit 16 bits. */
static inline s16 divide_signed(s32 dividend, s16 divisor)
{
    __asm__("divs.w %1,%0" : "+d"(dividend) : "dm"(divisor) : "cc");
    return (s16)dividend;
}

static inline u16 divide_unsigned(u32 dividend, u16 divisor)
{
    __asm__("divu.w %1,%0" : "+d"(dividend) : "dm"(divisor) : "cc");
    return (u16)dividend;
}

void *memset(void *to, int value, unsigned long size);
void *memcpy(void *to, const void *from, unsigned long size);
/* Chip memory from exec.library's AllocMem; 0 when there is too little.
   The machine's memory is laid anew for every song. */
void *allocate_chip(u32 size);
