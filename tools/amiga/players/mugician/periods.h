/* Digital Mugician's periods: 16 fine-tune tables of 64. */
#pragma once
#include "player.h"

enum { MUGICIAN_PERIODS = 1024 };
extern const u16 mugician_periods[MUGICIAN_PERIODS];
