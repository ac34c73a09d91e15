/*
 * Keeps one busy flag as 0 or 1 and reports every set_busy call to an optional callback, even when
 * the value is unchanged.
 */
#include "hw/busy.h"

namespace {
void (*busy_handler)(int busy) = nullptr;
int busy = 0;
} // namespace

void set_busy_handler(void (*handler)(int busy))
{
    busy_handler = handler;
}

void set_busy(int flag)
{
    busy = flag != 0;
    if (busy_handler)
        busy_handler(busy);
}

int busy_flag()
{
    return busy;
}
