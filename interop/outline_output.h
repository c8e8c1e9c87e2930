// What vektokicad and vektosvg share in writing traced outlines: a buffered
// text output that formats numbers itself and writes large blocks, and the
// reading of a length in millimetres.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class text_output {
public:
    explicit text_output(FILE* out) : out_(out) { buffer_.reserve(BLOCK + 64); }
    text_output(const text_output&) = delete;
    text_output& operator=(const text_output&) = delete;

    void text(std::string_view s);
    void character(char c)
    {
        buffer_.push_back(c);
        if (buffer_.size() >= BLOCK) flush();
    }
    void integer(int64_t v);
    // v / 10^decimals, exactly, without trailing zeros ("-1.5", "0", "12").
    void fixed(int64_t v, int decimals);
    // Writes what is buffered; a failed write is an interop_error.
    void flush();

private:
    static constexpr size_t BLOCK = size_t{1} << 20;
    FILE* out_;
    std::vector<char> buffer_;
};

// A length written as a decimal number (digits, at most one point, no sign
// or exponent), in units of 10^-decimals: "0.254" with 6 decimals is 254000.
// False when it is not such a number, has more decimals, or is 0 or more
// than `largest` units.
bool parse_length(const std::string& text, int decimals, int64_t largest, int64_t& units);
