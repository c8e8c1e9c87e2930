#include "outline_output.h"

#include <algorithm>

#include "interop.h"

void text_output::text(std::string_view s)
{
    buffer_.insert(buffer_.end(), s.begin(), s.end());
    if (buffer_.size() >= BLOCK) flush();
}

void text_output::integer(int64_t v)
{
    char digits[24];
    int n = 0;
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) buffer_.push_back('-');
    while (n > 0) buffer_.push_back(digits[--n]);
    if (buffer_.size() >= BLOCK) flush();
}

void text_output::fixed(int64_t v, int decimals)
{
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (v < 0) buffer_.push_back('-');
    integer(static_cast<int64_t>(u / static_cast<uint64_t>(scale)));
    uint64_t fraction = u % static_cast<uint64_t>(scale);
    if (fraction == 0) return;
    int places = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    buffer_.push_back('.');
    char digits[24];
    for (int i = places - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    buffer_.insert(buffer_.end(), digits, digits + places);
}

void text_output::flush()
{
    put_bytes(out_, buffer_.data(), buffer_.size());
    buffer_.clear();
}

bool parse_length(const std::string& text, int decimals, int64_t largest, int64_t& units)
{
    int64_t value = 0;
    int places = -1;   // digits after the point, -1 before it
    bool digits = false;
    for (char c : text) {
        if (c == '.' && places < 0) {
            places = 0;
            continue;
        }
        if (c < '0' || c > '9') return false;
        digits = true;
        if (places >= 0 && ++places > decimals) {
            if (c != '0') return false;
            continue;   // a zero beyond the last decimal changes nothing
        }
        value = value * 10 + (c - '0');
        if (value > largest) return false;
    }
    if (!digits) return false;
    for (int i = places < 0 ? 0 : std::min(places, decimals); i < decimals; ++i) {
        value *= 10;
        if (value > largest) return false;
    }
    if (value == 0) return false;
    units = value;
    return true;
}
