/* What the compiler expects of a C runtime: memory fills and copies, and
   the 32-bit multiply and divide that the 68000 has no instruction for. */
#include "amiga_player.h"

void* memset(void* destination, int value, unsigned long size)
{
    uint8_t* d = destination;
    while (size--)
        *d++ = (uint8_t)value;
    return destination;
}

void* memcpy(void* destination, const void* source, unsigned long size)
{
    uint8_t* d = destination;
    const uint8_t* s = source;
    while (size--)
        *d++ = *s++;
    return destination;
}

uint32_t __mulsi3(uint32_t a, uint32_t b);
uint32_t __udivsi3(uint32_t a, uint32_t b);
uint32_t __umodsi3(uint32_t a, uint32_t b);
int32_t __divsi3(int32_t a, int32_t b);
int32_t __modsi3(int32_t a, int32_t b);

/* The compiler would call __mulsi3 for these products itself. */
static uint32_t mulu(uint16_t a, uint16_t b)
{
    uint32_t product = a;
    __asm__("mulu.w %1,%0" : "+d"(product) : "d"(b));
    return product;
}

/* a / b with the remainder in the high word; the quotient must fit 16 bits. */
static uint32_t divu(uint32_t a, uint16_t b)
{
    __asm__("divu.w %1,%0" : "+d"(a) : "d"(b));
    return a;
}

uint32_t __mulsi3(uint32_t a, uint32_t b)
{
    uint16_t al = (uint16_t)a, ah = (uint16_t)(a >> 16);
    uint16_t bl = (uint16_t)b, bh = (uint16_t)(b >> 16);
    uint32_t high = mulu(ah, bl) + mulu(al, bh);
    return mulu(al, bl) + (high << 16);
}

/* divu twice for a 16-bit divisor, else shift and subtract; a divisor of 0
   gives all ones, as no trap is wanted. */
static uint32_t divide(uint32_t a, uint32_t b, uint32_t* remainder)
{
    if (b && b <= 0xFFFF) {
        uint32_t high = divu(a >> 16, (uint16_t)b);
        uint32_t low = divu((high & 0xFFFF0000u) | (a & 0xFFFF), (uint16_t)b);
        *remainder = low >> 16;
        return (high << 16) | (low & 0xFFFF);
    }
    uint32_t quotient = 0, rest = 0;
    for (int bit = 31; bit >= 0; bit--) {
        rest = rest << 1 | (a >> bit & 1);
        quotient <<= 1;
        if (b && rest >= b) {
            rest -= b;
            quotient |= 1;
        }
    }
    *remainder = rest;
    return b ? quotient : 0xFFFFFFFFu;
}

uint32_t __udivsi3(uint32_t a, uint32_t b)
{
    uint32_t rest;
    return divide(a, b, &rest);
}

uint32_t __umodsi3(uint32_t a, uint32_t b)
{
    uint32_t rest;
    divide(a, b, &rest);
    return rest;
}

int32_t __divsi3(int32_t a, int32_t b)
{
    uint32_t rest;
    uint32_t q = divide(a < 0 ? -(uint32_t)a : (uint32_t)a, b < 0 ? -(uint32_t)b : (uint32_t)b, &rest);
    return (a < 0) != (b < 0) ? -(int32_t)q : (int32_t)q;
}

int32_t __modsi3(int32_t a, int32_t b)
{
    uint32_t rest;
    divide(a < 0 ? -(uint32_t)a : (uint32_t)a, b < 0 ? -(uint32_t)b : (uint32_t)b, &rest);
    return a < 0 ? -(int32_t)rest : (int32_t)rest;
}

__attribute__((weak)) void player_subsongs(unsigned* lowest, unsigned* highest)
{
    *lowest = 0;
    *highest = 0;
}
