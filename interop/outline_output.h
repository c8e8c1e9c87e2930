// What vektokicad and vektosvg share in writing traced outlines: a buffered
// text output that writes large blocks, texts of numbers made once and
// looked up (the writers meet the same few coordinates again and again), the
// reading of a length in millimetres, and the size of a drawing set by one
// of -pitch, -dpi, -width and -height.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "output_block.h"

struct option_spec;

// Short texts by number (up to LONGEST bytes each), for the coordinates,
// each in a slot of its own so that copying one is a copy of fixed size.
// The longest coordinate text is 18 bytes (" (xy -2147.483647 "): a text
// that would not fit is a mistake in the program, and ends it
// (std::length_error) rather than come out cut.
class text_table {
public:
    static constexpr size_t SLOT = 24;
    static constexpr size_t LONGEST = SLOT - 1;   // the slot's last byte holds its length

    // A new text, and more of the last one.
    void add(std::string_view s)
    {
        slots_.resize(slots_.size() + SLOT, '\0');
        extend(s);
    }
    void extend(std::string_view s)
    {
        char* slot = slots_.data() + slots_.size() - SLOT;
        const size_t length = static_cast<unsigned char>(slot[SLOT - 1]);
        if (s.size() > LONGEST - length) throw std::length_error("a text_table text longer than 23 bytes");
        std::char_traits<char>::copy(slot + length, s.data(), s.size());
        slot[SLOT - 1] = static_cast<char>(length + s.size());
    }
    const char* slot(size_t i) const { return slots_.data() + i * SLOT; }
    size_t length(size_t i) const { return static_cast<unsigned char>(slots_[i * SLOT + SLOT - 1]); }

private:
    std::vector<char> slots_;   // each slot's last byte holds its length
};

// The drawing converters' output: the frame's block (1 MiB unless told)
// over a stream, and a failed write ends the run with the converters'
// message.
class text_output {
public:
    static constexpr size_t BLOCK = size_t{1} << 20;

    explicit text_output(FILE* out, size_t block_bytes = BLOCK) : block_(out, block_bytes) {}

    void text(std::string_view s)
    {
        block_.put(s);
        given_ += s.size();
        if (block_.failed()) fail_writing();
    }
    void character(char c)
    {
        *block_.room(1) = c;
        block_.added(1);
        ++given_;
        if (block_.failed()) fail_writing();
    }
    // v / 10^decimals as fixed_text writes it, without making a string.
    void fixed(int64_t v, int decimals);
    // Text number i of a table, and text j of another after it.
    void text(const text_table& table, size_t i)
    {
        copy_slot(block_.room(text_table::SLOT), table.slot(i));
        if (block_.failed()) fail_writing();
    }
    void text(const text_table& first, size_t i, const text_table& second, size_t j)
    {
        char* p = block_.room(2 * text_table::SLOT);
        copy_slot(p + copy_slot(p, first.slot(i)), second.slot(j));
        if (block_.failed()) fail_writing();
    }
    // Writes what is buffered; a failed write ends the run.
    void flush()
    {
        if (!block_.write_held()) fail_writing();
    }
    // The bytes given so far, written or held.
    uint64_t size() const { return given_; }

private:
    // n bytes written straight into the block.
    void added(size_t n)
    {
        block_.added(n);
        given_ += n;
        if (block_.failed()) fail_writing();
    }
    // The whole slot is copied (a copy of fixed size), its text's length
    // added.
    size_t copy_slot(char* to, const char* slot)
    {
        std::char_traits<char>::copy(to, slot, text_table::SLOT);
        const size_t length = static_cast<unsigned char>(slot[text_table::SLOT - 1]);
        block_.added(length);
        given_ += length;
        return length;
    }
    [[noreturn]] void fail_writing() const;
    output_block block_;
    uint64_t given_ = 0;
};

// v / 10^decimals, exactly, without trailing zeros: "-1.5", "0", "12".
std::string fixed_text(int64_t v, int decimals);

// The most bytes fixed_digits writes: a sign, 19 digits, the point and 8
// decimals (decimals are at most 8).
inline constexpr size_t FIXED_LONGEST = 32;

// fixed_text's text of v at `to`; the end of it.
char* fixed_digits(char* to, int64_t v, int decimals);

// A length written as a decimal number (digits, at most one point, no sign
// or exponent), in units of 10^-decimals: "0.254" with 6 decimals is 254000.
// Zeros beyond the last decimal are taken. False when it is not such a
// number, has more decimals, or is 0 or more than `largest` units.
bool parse_length(const std::string& text, int decimals, int64_t largest, int64_t& units);

// The side of one dot in units of 10^-decimals mm, exactly num / den (den 1
// for a -pitch, which is a whole number of units).
struct dot_pitch {
    int64_t num = 0;
    int64_t den = 1;
};

// Dot edge `edges` in units from the first, rounded from its own dot count
// (half a unit up), so that no rounding adds up along a row.
inline int64_t edge_units(const dot_pitch& p, int64_t edges)
{
    return (2 * edges * p.num + p.den) / (2 * p.den);
}

// The size options the drawing converters take, as they stand in the usage
// lines.
inline constexpr const char* SIZE_OPTION_NAMES[] = {"pitch", "dpi", "width", "height"};

// The one size option given (a name of SIZE_OPTION_NAMES, "" for none) and
// its value read: a length in units of 10^-decimals mm, or for -dpi in
// millionths of a dot per inch.
struct size_choice {
    std::string by;
    int64_t amount = 0;
};

// Reads the size options among `options`: at most one, its value a number
// above 0 (a length with at most `decimals` decimals; a pitch at most
// 2^31 - 1 units, a width or height at most 10^14). `kind` follows "decimals" in the messages (" for a KiCad
// symbol", or ""). Anything else ends the run with its message.
size_choice read_size_options(const std::vector<option_spec>& options, int decimals, const std::string& kind);

// The pitch that the choice gives a picture of `width` x `height` dots
// (`default_pitch` units without any). A dot of less than one unit ends the
// run (`unit_note` follows the message, as ", KiCad's unit in a symbol").
dot_pitch pitch_of(const size_choice& size, int64_t default_pitch, int width, int height, int decimals,
                   const std::string& unit_note);

// The pitch in millimetres, rounded to 1 nm: "0.15", "6.666667".
std::string pitch_text(const dot_pitch& p, int decimals);
