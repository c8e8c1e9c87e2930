// VEKWAV's pieces that tests call directly; the program is tool_run.
#pragma once

#include <cstdint>

#include "decimal_int16.h"

// The row's weighted mean position: every dot that is on counts once, and
// the dots from the third to the next-to-last of a run of four or more count
// twice. -1 when no dot within the X size is on. The spare bits of the last
// byte are never looked at.
int32_t row_position(const unsigned char* row, int16_t x_size);

// v times the multiplier, rounded half away from zero, reduced modulo 65536
// into the 16-bit range (a product that is not finite counts as 0), plus the
// offset with 16-bit wrap-around.
int16_t scale_value(int32_t v, double multiplier, int16_t offset);

// A switch's decimal real: white space, sign, digits with an optional point,
// an exponent with E or D in either case; no number gives 0.0. (Integer
// switches are read with decimal_int16.)
double read_switch_real(const char* text);
