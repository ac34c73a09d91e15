#ifndef FC_PERIODS_H
#define FC_PERIODS_H

#include "player.h"

#define FC_PERIODS 128

extern const u16 fc_periods[FC_PERIODS];

#endif
