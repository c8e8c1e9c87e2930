// VEKTRN's two ways of turning a picture, callable on their own so that
// both can be run on one picture and compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vek_file.h"

// A picture whose rows take 1 to this many bytes is turned in memory (0xFFFF0).
inline constexpr int32_t VEKTRN_MEMORY_LIMIT = 1048560;
// What disk mode's band of the output rows of one pass may take (its reads
// go through a buffer of their own, of up to 64 KiB).
inline constexpr size_t VEKTRN_DISK_BAND = size_t{4} << 20;

// The direction of a turn is the step of its walk over the input's columns:
// turning right walks them from the left edge (and the rows from the bottom
// up), turning left from the right edge (and the rows from the top down).
inline constexpr int TURN_RIGHT = 1;
inline constexpr int TURN_LEFT = -1;

// Memory mode's read: the `block_bytes` bytes after the header, in file
// order; a byte past the end of the input is stored as 0xFF.
void load_picture(FILE* in, unsigned char* block, size_t block_bytes);

// Both write the output rows of the turned picture (all that follows the
// output header) to `out` and the progress line "\r%4d" to `console`;
// `step` is TURN_RIGHT or TURN_LEFT. `block` holds the rows as load_picture
// left them.
void turn_from_memory(const unsigned char* block, vek_size size, int step, FILE* out, FILE* console);
// Reads the rows from `in` (from offset 32) in as many passes as the byte
// columns need when a pass's band takes no more than `band_bytes`; a byte
// past the end of the input counts as 0xFF.
void turn_from_disk(FILE* in, vek_size size, int step, FILE* out, FILE* console, size_t band_bytes);
