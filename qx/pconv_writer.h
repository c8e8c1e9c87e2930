// PCONV's output side: one OrCAD part becomes a group comment, its patterns
// and one or two QX part records in tab style, with the two name check
// tables behind them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decimal_int16.h"

#include "pconv_reader.h"

// Writes the part in progress; nothing before the first name line.
void emit_part(converter& c);

void write_pattern(converter& c, const std::string& name, const std::vector<std::string>& rows);
void write_part_name(converter& c, const std::string& name);
void write_size_line(converter& c);
void write_ref_line(converter& c);
void write_pin_heading(converter& c);
void write_pin_line(converter& c, std::string_view line, int index, bool with_names);

// A backslash behind a character comes to stand in front of it.
void move_backslashes(std::string& text);

void add_part_name(converter& c, const std::string& name);
void add_pattern_name(converter& c, const std::string& name);
bool pattern_is_known(const converter& c, const std::string& name);
int part_name_count(const converter& c);
int pattern_name_count(const converter& c);

// Text to the output with CR LF for every "\n". A failed write ends the run
// with error 5 at once.
void put_output(converter& c, std::string_view text);
// Pushes everything written so far to the file; error 5 when that fails.
void flush_output(converter& c);
// After a fatal error: what was written before it still reaches the file
// (a failure here is not reported again).
void keep_written_output(converter& c);
