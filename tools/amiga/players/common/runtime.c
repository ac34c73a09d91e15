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

unsigned long __mulsi3(unsigned long a, unsigned long b)
{
    unsigned long product = 0;
    while (b) {
        if (b & 1)
            product += a;
        a <<= 1;
        b >>= 1;
    }
    return product;
}

static unsigned long divide(unsigned long a, unsigned long b, unsigned long *remainder)
{
    unsigned long quotient = 0, rest = 0;
    for (int bit = 31; bit >= 0; bit--) {
        rest = rest << 1 | (a >> bit & 1);
        if (rest >= b) {
            rest -= b;
            quotient |= 1UL << bit;
        }
    }
    *remainder = rest;
    return b ? quotient : 0;
}

unsigned long __udivsi3(unsigned long a, unsigned long b)
{
    unsigned long rest;
    return divide(a, b, &rest);
}

unsigned long __umodsi3(unsigned long a, unsigned long b)
{
    unsigned long rest;
    divide(a, b, &rest);
    return rest;
}

long __divsi3(long a, long b)
{
    unsigned long rest;
    const unsigned long q = divide(a < 0 ? -(unsigned long)a : (unsigned long)a,
                                   b < 0 ? -(unsigned long)b : (unsigned long)b, &rest);
    return (a < 0) != (b < 0) ? -(long)q : (long)q;
}

long __modsi3(long a, long b)
{
    unsigned long rest;
    divide(a < 0 ? -(unsigned long)a : (unsigned long)a, b < 0 ? -(unsigned long)b : (unsigned long)b, &rest);
    return a < 0 ? -(long)rest : (long)rest;
}
