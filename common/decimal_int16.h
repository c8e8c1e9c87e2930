// Decimal numbers in the programs' 16-bit arithmetic, as DOS's atoi read
// them into an int.
#pragma once

#include <cstdint>
#include <string_view>

// Blanks and tabs skipped, one sign taken, then the digits up to the first
// other byte; the value wraps modulo 65536 however many digits follow. No
// digit gives 0.
int16_t decimal_int16(std::string_view text);
