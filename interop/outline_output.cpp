#include "outline_output.h"

#include <algorithm>
#include <charconv>

#include "interop.h"
#include "tool_frame.h"

void text_output::fail_writing() const
{
    fail_output(block_.error());
}

// "00" to "99": two digits a step, the fraction's from its right end.
static constexpr char DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                      "8081828384858687888990919293949596979899";

// u / scale and its decimals at o: inlined with a constant scale, the
// divisions are multiplications.
static inline char* unsigned_fixed(char* o, uint64_t u, uint64_t scale, int decimals)
{
    const uint64_t whole = u / scale;
    if (whole < 10) {
        *o++ = static_cast<char>('0' + whole);
    } else {
        o = std::to_chars(o, o + 20, whole).ptr;
    }
    uint64_t fraction = u % scale;
    if (fraction == 0) return o;
    *o++ = '.';
    int places = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    char* digit = o + places;
    for (; digit - o >= 2; fraction /= 100) {
        digit -= 2;
        std::char_traits<char>::copy(digit, DIGIT_PAIRS + 2 * (fraction % 100), 2);
    }
    if (digit != o) *o = static_cast<char>('0' + fraction);
    return o + places;
}

char* fixed_digits(char* to, int64_t v, int decimals)
{
    static constexpr uint64_t POWERS[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    const uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (v < 0) *to++ = '-';
    // The units of a footprint, a symbol and a drawing by name.
    switch (decimals) {
    case 6:
        return unsigned_fixed(to, u, 1000000, 6);
    case 4:
        return unsigned_fixed(to, u, 10000, 4);
    case 1:
        return unsigned_fixed(to, u, 10, 1);
    default:
        return unsigned_fixed(to, u, POWERS[decimals], decimals);
    }
}

void text_output::fixed(int64_t v, int decimals)
{
    // Straight into the block. Many millions of these make a large
    // footprint.
    char* const start = block_.room(FIXED_LONGEST);
    added(static_cast<size_t>(fixed_digits(start, v, decimals) - start));
}

std::string fixed_text(int64_t v, int decimals)
{
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::string text = v < 0 ? "-" : "";
    text += std::to_string(u / scale);
    uint64_t fraction = u % scale;
    if (fraction == 0) return text;
    int places = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    const std::string digits = std::to_string(fraction);
    text += '.';
    text.append(static_cast<size_t>(places) - digits.size(), '0');
    text += digits;
    return text;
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

size_choice read_size_options(const std::vector<option_spec>& options, int decimals, const std::string& kind)
{
    size_choice size;
    std::string value;
    for (const char* name : SIZE_OPTION_NAMES) {
        const option_spec& o = option_named(options, name);
        if (!o.seen) continue;
        if (!size.by.empty()) fail("give at most one of -pitch, -dpi, -width and -height");
        size.by = name;
        value = o.value;
    }
    if (size.by.empty()) return size;
    // A dot per inch with the decimals of a micrometre; 10^9 dpi is far
    // below the finest unit already.
    if (size.by == "dpi") {
        if (!parse_length(value, 6, 1000000000000000, size.amount)) {
            fail("the dpi must be a number above 0 with at most 6 decimals, not '" + value + "'");
        }
        return size;
    }
    // A pitch is held to what KiCad can hold in one dot; a width or height
    // only to what the arithmetic holds (KiCad's limit is the caller's).
    const int64_t largest = size.by == "pitch" ? INT32_MAX : 100000000000000;
    if (!parse_length(value, decimals, largest, size.amount)) {
        fail("the " + size.by + " must be a length in millimetres above 0 with at most " + std::to_string(decimals) +
             " decimals" + kind + ", not '" + value + "'");
    }
    return size;
}

static int64_t power_of_ten(int n)
{
    int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

dot_pitch pitch_of(const size_choice& size, int64_t default_pitch, int width, int height, int decimals,
                   const std::string& unit_note)
{
    dot_pitch p{default_pitch, 1};
    if (size.by == "pitch") {
        p.num = size.amount;
    } else if (size.by == "dpi") {
        // 25.4 mm an inch, the dpi in millionths.
        p = {254 * power_of_ten(decimals + 5), size.amount};
    } else if (size.by == "width" || size.by == "height") {
        // A picture without dots that way keeps the default pitch.
        const int dots = size.by == "width" ? width : height;
        if (dots > 0) p = {size.amount, dots};
    }
    if (p.num < p.den) {
        fail("a dot at this size is less than " + fixed_text(1, decimals) + " mm" + unit_note);
    }
    return p;
}

std::string pitch_text(const dot_pitch& p, int decimals)
{
    return fixed_text(edge_units(p, power_of_ten(6 - decimals)), 6);
}
