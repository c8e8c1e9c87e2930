#include "vek_file.h"

#include <cstring>

#include "tool_frame.h"
#include "tool_text.h"

int16_t vek_row_bytes(int16_t x_size)
{
    // 16-bit signed division and remainder, both truncating toward zero.
    return static_cast<int16_t>(x_size / 8 + (x_size % 8 != 0 ? 1 : 0));
}

bool vek_magic_matches(const unsigned char* header)
{
    // strncmp semantics over 22 bytes: a zero byte ends the header's string
    // early, and the magic has none there, so it counts as a difference.
    return std::memcmp(header + 9, VEK_HEADER_MAGIC, VEK_MAGIC_BYTES - 1) == 0;
}

bool vek_magic_matches_all(const unsigned char* header)
{
    return std::memcmp(header + 9, VEK_HEADER_MAGIC, VEK_MAGIC_BYTES) == 0;
}

void echo_vek_header(const unsigned char* header, FILE* echo)
{
    size_t n = 0;
    while (n < VEK_HEADER_BYTES - 1 && header[n] != 0) ++n;
    std::fwrite(header, 1, n, echo);
}

static bool is_c_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// One "%4d" field: blanks before it do not count toward the width; a sign does.
static bool scan_size_field(const unsigned char*& p, const unsigned char* end, int16_t& value)
{
    while (p < end && is_c_space(*p)) ++p;
    const unsigned char* q = p;
    int width = 4;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
        --width;
    }
    int v = 0;
    int digits = 0;
    while (width > 0 && q < end && *q >= '0' && *q <= '9') {
        v = v * 10 + (*q - '0');
        ++q;
        --width;
        ++digits;
    }
    if (digits == 0) return false;
    value = static_cast<int16_t>(negative ? -v : v);
    p = q;
    return true;
}

vek_size parse_vek_size(const unsigned char* header)
{
    // The text the scan sees ends at the first zero byte, at the latest at
    // byte 31, where the echo put its terminator.
    const unsigned char* end = header;
    while (end < header + VEK_HEADER_BYTES - 1 && *end != 0) ++end;

    vek_size size;
    const unsigned char* p = header;
    if (!scan_size_field(p, end, size.x)) return size;
    if (p >= end || *p != 'x') return size;
    ++p;
    scan_size_field(p, end, size.y);
    return size;
}

vek_size read_vek_header(FILE* in, FILE* echo)
{
    unsigned char header[VEK_HEADER_BYTES];
    if (std::fread(header, 1, VEK_HEADER_BYTES, in) < VEK_HEADER_BYTES) fail_with_message(TEXT_NO_HEADER);
    if (!vek_magic_matches(header)) fail_with_message(TEXT_NOT_VEK);
    echo_vek_header(header, echo);
    const vek_size size = parse_vek_size(header);
    // A negative size has no meaning and would make row bytes negative.
    if (size.x < 0 || size.y < 0) fail_with_message(TEXT_NOT_VEK);
    return size;
}

bool write_vek_header(FILE* out, int16_t x_size, int16_t y_size)
{
    return std::fprintf(out, "%4dx%4d%s", x_size, y_size, VEK_HEADER_MAGIC) >= 0;
}
