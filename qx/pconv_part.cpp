// Emptying a part for the next one; reporting PCONV's errors and warnings.
#include "pconv_part.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "pconv_text.h"

namespace {

void clear_body(part_body& body)
{
    // Every member by name: a member added to part_body and not emptied
    // here does not compile.
    auto& [convert_name, bitmap_name, rows, pins] = body;
    convert_name.clear();
    bitmap_name.clear();
    rows.clear();
    pins.clear();
}

std::string warning_line(const warning_output& to, int32_t line_number, pconv_warning warning)
{
    const char* format = console_form(PCONV_WARNING_FORMAT, to.stream);
    const char* text = console_form(PCONV_WARNINGS[static_cast<int>(warning)], to.stream);
    const std::string name = console_system_text(to.input_name, to.stream);
    const long line = static_cast<long>(line_number);
    char shown[256];
    const int length = std::snprintf(shown, sizeof shown, format, name.c_str(), line, text);
    if (length <= 0) return std::string();
    if (static_cast<size_t>(length) < sizeof shown) return std::string(shown, static_cast<size_t>(length));
    // A long input name: formatted again at its full length.
    std::string formed(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(formed.data(), formed.size(), format, name.c_str(), line, text);
    formed.pop_back();
    return formed;
}

// `count` copies of `text` in few large writes, each of whole lines: a pin
// line of a part with thousands of devices can report thousands of times.
void write_repeated(FILE* stream, std::string_view text, size_t count)
{
    char block[8192];
    const size_t per_block = text.empty() ? 0 : sizeof block / text.size();
    if (per_block < 2) {
        for (; count > 0; --count) write_console(stream, text);
        return;
    }
    for (size_t i = 0; i < std::min(per_block, count); ++i)
        std::memcpy(block + i * text.size(), text.data(), text.size());
    while (count > 0) {
        const size_t n = std::min(per_block, count);
        write_console(stream, std::string_view(block, text.size() * n));
        count -= n;
    }
}

}   // namespace

void clear_part(orcad_part& part)
{
    // As in clear_body, every member by name.
    auto& [names, reference, size, normal, converted] = part;
    auto& [x, y, device] = size;
    names.clear();
    reference.clear();
    x.clear();
    y.clear();
    device.clear();
    clear_body(normal);
    clear_body(converted);
}

void pconv_fail(pconv_error error)
{
    fail(PCONV_ERRORS[error_exit_code(error)], error_exit_code(error));
}

void report_warning(const warning_output& to, int32_t line, pconv_warning warning)
{
    report_warning_times(to, line, warning, 1);
}

void report_warning_times(const warning_output& to, int32_t line, pconv_warning warning, size_t count)
{
    if (count == 0) return;
    write_repeated(to.stream, warning_line(to, line, warning), count);
}
