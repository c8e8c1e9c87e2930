// Reporting PCONV's warnings.
#include "pconv_part.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "pconv_text.h"

namespace {

std::string warning_line(const warning_place& place, int number)
{
    const char* format = console_form(PCONV_WARNING_FORMAT, place.stream);
    const char* text = console_form(PCONV_WARNINGS[number], place.stream);
    const long line = static_cast<long>(place.line_number);
    char shown[256];
    const int length = std::snprintf(shown, sizeof shown, format, place.input_name.c_str(), line, text);
    if (length <= 0) return std::string();
    if (static_cast<size_t>(length) < sizeof shown) return std::string(shown, static_cast<size_t>(length));
    // A long input name: formatted again at its full length.
    std::string formed(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(formed.data(), formed.size(), format, place.input_name.c_str(), line, text);
    formed.pop_back();
    return formed;
}

// `count` copies of `text` in few large writes: a pin line of a part with
// thousands of devices can report thousands of times.
void write_repeated(FILE* stream, std::string_view text, size_t count)
{
    char block[8192];
    const size_t per_block = text.empty() ? 0 : sizeof block / text.size();
    if (per_block < 2) {
        for (; count > 0; --count) std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    for (size_t i = 0; i < std::min(per_block, count); ++i) std::memcpy(block + i * text.size(), text.data(), text.size());
    while (count > 0) {
        const size_t n = std::min(per_block, count);
        std::fwrite(block, text.size(), n, stream);
        count -= n;
    }
}

}  // namespace

void report_warning(const warning_place& place, int number)
{
    report_warning_times(place, number, 1);
}

void report_warning_times(const warning_place& place, int number, size_t count)
{
    if (count == 0) return;
    write_repeated(place.stream, warning_line(place, number), count);
}
