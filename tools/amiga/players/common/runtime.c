/* What gcc calls on a 68000 without a C library: memory fills and copies,
   32-bit multiplication and division. */
#include "player.h"

void *memset(void *to, int value, unsigned long size)
{
    unsigned char *p = to;
    while (size--)
        *p++ = (unsigned char)value;
    return to;
}

typedef u32 __attribute__((may_alias)) aliased_long;

/* Longs while both sides are even (the 68000 moves them at even addresses). */
void *memcpy(void *to, const void *from, unsigned long size)
{
    unsigned char *p = to;
    const unsigned char *q = from;
    if (!(((u32)p | (u32)q) & 1))
        for (; size >= 4; size -= 4, p += 4, q += 4)
            *(aliased_long *)p = *(const aliased_long *)q;
    while (size--)
        *p++ = *q++;
    return to;
}

/* The 68000 multiplies and divides words only: a long product is built from
   three word products, a long quotient from one or two word divisions. */
static inline u32 multiply_words(u32 a, u32 b)
{
    __asm__("mulu.w %1,%0" : "+d"(a) : "d"(b) : "cc");
    return a;
}

/* The remainder in the high word, the quotient in the low; needs a >> 16 < b. */
static inline u32 divide_by_word(u32 a, u32 b)
{
    __asm__("divu.w %1,%0" : "+d"(a) : "d"(b) : "cc");
    return a;
}

unsigned long __mulsi3(unsigned long a, unsigned long b)
{
    if (!((a | b) >> 16))
        return multiply_words(a, b);
    const u32 cross = multiply_words(a >> 16, b) + multiply_words(a, b >> 16);
    return multiply_words(a, b) + (cross << 16);
}

static u32 leading_zeros(u32 value)
{
    u32 count = 0;
    if (!(value & 0xffff0000)) count += 16, value <<= 16;
    if (!(value & 0xff000000)) count += 8, value <<= 8;
    if (!(value & 0xf0000000)) count += 4, value <<= 4;
    if (!(value & 0xc0000000)) count += 2, value <<= 2;
    if (!(value & 0x80000000)) count += 1;
    return count;
}

/* A divisor of 0 gives the quotient 0 and the dividend as remainder. */
static u32 divide(u32 a, u32 b, u32 *remainder)
{
    if (b == 0) {
        *remainder = a;
        return 0;
    }
    if (b < 0x10000) {
        u32 high = 0;
        if (a >> 16 >= b) {
            high = divide_by_word(a >> 16, b);
            a = (high & 0xffff0000) | (a & 0xffff);
            high <<= 16;
        }
        const u32 low = divide_by_word(a, b);
        *remainder = low >> 16;
        return high | (low & 0xffff);
    }
    /* The quotient fits a word: estimate it from the divisor's top 16 bits
       (normalised) and half the dividend, then correct by one. */
    const u32 shift = leading_zeros(b);
    const u32 estimate = divide_by_word(a >> 1, (b << shift) >> 16) & 0xffff;
    u32 quotient = (estimate << shift) >> 15;
    if (quotient)
        quotient--;
    u32 rest = a - (multiply_words(quotient, b) + (multiply_words(quotient, b >> 16) << 16));
    if (rest >= b) {
        rest -= b;
        quotient++;
    }
    *remainder = rest;
    return quotient;
}

unsigned long __udivsi3(unsigned long a, unsigned long b)
{
    u32 rest;
    return divide(a, b, &rest);
}

unsigned long __umodsi3(unsigned long a, unsigned long b)
{
    u32 rest;
    divide(a, b, &rest);
    return rest;
}

static u32 magnitude(long value)
{
    return value < 0 ? -(u32)value : (u32)value;
}

/* Truncated towards zero; the remainder takes the dividend's sign. */
long __divsi3(long a, long b)
{
    u32 rest;
    const u32 quotient = divide(magnitude(a), magnitude(b), &rest);
    return (long)((a < 0) != (b < 0) ? -quotient : quotient);
}

long __modsi3(long a, long b)
{
    u32 rest;
    divide(magnitude(a), magnitude(b), &rest);
    return (long)(a < 0 ? -rest : rest);
}
