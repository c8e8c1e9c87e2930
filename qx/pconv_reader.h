// PCONV's input side: reading an OrCAD library source as DOS text, cleaning
// and classifying its lines, and collecting one part at a time for the QX
// writer. All the converter's state lives in one `converter`, so a test or a
// fuzz target starts every run from a fresh one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dos_name.h"

// One read takes at most this many characters, the line feed included.
inline constexpr size_t SOURCE_READ_MAX = 255;
// Limits of one part in progress.
inline constexpr size_t MAX_PART_NAMES = 64;
inline constexpr size_t MAX_BODY_ROWS = 1024;
inline constexpr size_t MAX_BODY_PINS = 1024;
// A size word is at most this long; a longer run is split into more words.
inline constexpr size_t SIZE_WORD_MAX = 16;
// Distinct names each check table may hold.
inline constexpr size_t MAX_TABLE_NAMES = 2048;

enum line_class {
    CLASS_OTHER = 0,
    CLASS_PREFIX = 1,
    CLASS_VECTOR = 2,
    CLASS_REFERENCE = 3,
    CLASS_SHEETPATH = 4,
    CLASS_CONVERT = 5,
    CLASS_BITMAP = 6,
    CLASS_END = 7,
    CLASS_NAME = 8,
    CLASS_ROW = 9,
    CLASS_SIZE = 10,
    CLASS_PIN = 11,
};

enum reader_state {
    STATE_PREAMBLE = 0,
    STATE_SKIPPING = 1,
    STATE_HEADER = 2,
    STATE_NORMAL = 3,
    STATE_CONVERTED = 4,
};

enum warning_number {
    WARN_NAMES_FULL = 0,
    WARN_PINS_FULL = 1,
    WARN_ROWS_FULL = 2,
    WARN_PATTERN_UNKNOWN = 3,
    WARN_LINE_TOO_LONG = 4,
    WARN_PART_TWICE = 5,
    WARN_PATTERN_TWICE = 6,
    WARN_PIN_NUMBER = 7,
};

enum error_number {
    ERR_NO_INPUT = 2,
    ERR_SAME_NAME = 3,
    ERR_NO_OUTPUT = 4,
    ERR_WRITE = 5,
    ERR_MEMORY = 6,
    ERR_TABLE_FULL = 7,
};

// Lines are byte strings with their own length: a zero byte is a character
// like any other.
struct part_body {
    std::string convert_name;
    std::string bitmap_name;
    std::vector<std::string> rows;   // "#" already turned into "*"
    std::vector<std::string> pins;   // cleaned lines, split only when written
};

struct part_in_progress {
    std::vector<std::string> names;  // empty until the first name line
    std::string reference;
    // Kept from one part to the next: a short or missing size line leaves
    // the previous part's words in place.
    std::string x_word, y_word, device_word;
    part_body normal, converted;
};

// Names compared with A to Z taken as a to z: the table holds the folded
// forms, so a look-up costs the same however many names are in it.
struct name_table {
    std::unordered_set<std::string> folded;
};

struct converter {
    // Reporting.
    std::string input_name;   // exactly as the command line gives it
    int32_t line_number = 0;  // reads done so far
    FILE* console = stdout;   // "#PTN"/"#DEF" lines
    FILE* messages = stderr;  // warnings, errors

    // Reading.
    FILE* in = nullptr;       // opened in binary mode; DOS text is handled here
    bool input_ended = false; // a 0x1A byte was met
    std::vector<char> in_block;   // bytes read ahead from `in`
    size_t in_pos = 0, in_end = 0;
    int state = STATE_PREAMBLE;
    int return_state = STATE_PREAMBLE;
    part_in_progress part;

    // Writing.
    FILE* out = nullptr;      // opened in binary mode; "\n" is written as CR LF
    std::string out_block;    // CR LF already in place, written in large pieces
    int16_t group = 0;
    name_table part_names, pattern_names;
};

// "%s(%ld) : %s\n" on the message stream; the run goes on.
void report_warning(converter& c, int number);
// "Error : %s\n" on the message stream, then ends the program with the
// error's number as exit code (a tool_exit is thrown).
[[noreturn]] void fail_with_error(converter& c, int number);

// The next read of at most 255 characters: CR LF becomes one line feed, a
// lone CR is kept, a 0x1A byte ends the input. False at the end.
bool read_source_line(converter& c, std::string& line);

// Removes the line feed (warning 4 when a full read had none) and the
// comments.
void clean_line(converter& c, std::string& line);

// 0 to 11 by the first word of a cleaned line.
int classify_line(std::string_view line);

// The text between the first quote and the next one (or the end).
std::string quoted_text(std::string_view line);

// Deletes every blank (0x20); tabs stay.
void remove_blanks(std::string& text);

// The pin-line word splitter. Words are separated by blanks and tabs; a word
// that begins with a quote runs to the next quote that is not doubled, a
// doubled quote inside it stands for one, and the word keeps its opening
// quote but not its closing one.
struct token_scan {
    std::string_view text;
    size_t pos = 0;
};
token_scan start_scan(std::string_view text);
bool next_token(token_scan& scan, std::string& word);

// True when a word of the line (split at blanks and tabs, quotes not
// honoured) is PWR in any case.
bool has_pwr_word(std::string_view line);

// Cleans, classifies and applies one line as read.
void take_line(converter& c, std::string& line);

// The end of the input: the part in progress is written.
void finish_input(converter& c);
