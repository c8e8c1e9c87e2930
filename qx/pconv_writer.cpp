// Writing one collected OrCAD part as QX library source in tab style: group
// comment, patterns, the normal part record and, when the converted body has
// pins, a second record whose names end in "I".
#include "pconv_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "c_locale_text.h"
#include "decimal_int16.h"
#include "dos_name.h"
#include "pconv_text.h"

namespace {

// How the writing steps stop at an error: thrown, and given as the result
// of the entry they were called from (write_heading, write_part,
// finish_output); it never leaves the writer.
struct writing_stopped {
    pconv_error error;
};

[[noreturn]] void stop_writing(pconv_error error)
{
    throw writing_stopped{error};
}

// A full block goes to the file at once, so a failed write ends the run
// there.
void write_when_full(qx_writer& w)
{
    if (w.block.full() && !w.block.write_held()) stop_writing(pconv_error::write);
}

// Appended without writing: the block grows past OUTPUT_BLOCK_BYTES only by
// the piece that fills it.
void append_bytes(output_block& b, std::string_view text)
{
    if (text.empty()) return;
    std::memcpy(b.room_unwritten(text.size()), text.data(), text.size());
    b.added(text.size());
}

// Text to the output with CR LF for every "\n".
void put_output(qx_writer& w, std::string_view text)
{
    for (;;) {
        const void* lf = std::memchr(text.data(), '\n', text.size());
        if (lf == nullptr) {
            append_bytes(w.block, text);
            break;
        }
        const size_t run = static_cast<size_t>(static_cast<const char*>(lf) - text.data());
        append_bytes(w.block, text.substr(0, run));
        append_bytes(w.block, "\r\n");
        text.remove_prefix(run + 1);
    }
    write_when_full(w);
}

// `count` copies of a piece without a line feed, doubling what is there.
void append_repeated(output_block& b, std::string_view piece, size_t count)
{
    if (count == 0 || piece.empty()) return;
    char* start = b.room_unwritten(piece.size() * count);
    std::memcpy(start, piece.data(), piece.size());
    for (size_t have = 1; have < count;) {
        const size_t more = std::min(have, count - have);
        std::memcpy(start + have * piece.size(), start, more * piece.size());
        have += more;
    }
    b.added(piece.size() * count);
}

// put_output of a piece without a line feed `count` times, in runs: the
// block is written at the same points as piece by piece, so a write that
// fails does so at the same place.
void put_repeated(qx_writer& w, std::string_view piece, size_t count)
{
    while (count > 0) {
        // The copies that leave the block below OUTPUT_BLOCK_BYTES, and the one that
        // fills it.
        const size_t run = std::min(count, (OUTPUT_BLOCK_BYTES - 1 - w.block.held()) / piece.size() + 1);
        append_repeated(w.block, piece, run);
        count -= run;
        write_when_full(w);
    }
}

void put_number(qx_writer& w, long value)
{
    char buf[24];
    const char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    put_output(w, std::string_view(buf, static_cast<size_t>(end - buf)));
}

// The name is the library's bytes, as they are.
void put_console(qx_writer& w, std::string_view keyword, const std::string& name)
{
    std::string line(keyword);
    line += name;
    line += '\n';
    write_console_bytes_of(w.console, line);
}

int16_t device_count(const orcad_part& part)
{
    return decimal_int16(part.size.device);
}

// A name cut to `length` characters; with "I" it keeps one less, as in
// "%.7sI".
std::string formed(const std::string& name, size_t length, bool with_i)
{
    std::string f = name.substr(0, with_i ? length - 1 : length);
    if (with_i) f.push_back('I');
    return f;
}

std::string folded(std::string_view name)
{
    std::string f(name);
    for (char& ch : f) ch = ascii_lower(ch);
    return f;
}

void add_name(qx_writer& w, name_table& table, const std::string& name, pconv_warning twice_warning)
{
    const auto [at, entered] = table.folded.insert(folded(name));
    if (!entered) {
        report_warning(w.warnings, w.warning_line, twice_warning);
        return;
    }
    if (table.folded.size() > MAX_TABLE_NAMES) {
        table.folded.erase(at);
        stop_writing(pconv_error::table_full);
    }
}

void write_pattern(qx_writer& w, const orcad_part& part, const std::string& name, const std::vector<std::string>& rows)
{
    put_console(w, "#PTN ", name);
    put_output(w, "      { Pattern\tXsize\tYsize }\n");
    put_output(w, "#PTN\t");
    put_output(w, name);
    put_output(w, "\t");
    put_output(w, part.size.x);
    put_output(w, "\t");
    put_output(w, part.size.y);
    put_output(w, "\n");

    // Ruler: the last digit of every column number 0 to 10 * X, the product
    // taken in 16 bits as the grid arithmetic always was.
    put_output(w, "       {");
    const int16_t last = static_cast<int16_t>(decimal_int16(part.size.x) * 10);
    if (last >= 0) {
        // Up to 32761 digits, put as one piece.
        const std::string_view digits = "0123456789";
        const size_t columns = static_cast<size_t>(last) + 1;
        append_repeated(w.block, digits, columns / 10);
        append_bytes(w.block, digits.substr(0, columns % 10));
        write_when_full(w);
    }
    put_output(w, "}\n");

    for (size_t i = 0; i < rows.size(); ++i) {
        put_output(w, "{");
        put_number(w, static_cast<long>(i));
        put_output(w, "}\t");
        put_output(w, rows[i]);
        put_output(w, "\n");
    }
    put_output(w, "#PTNEND\n\n");
    add_name(w, w.pattern_names, name, pconv_warning::pattern_twice);
}

void write_part_name(qx_writer& w, const std::string& name)
{
    put_console(w, "#DEF ", name);
    put_output(w, "#DEF\t");
    put_output(w, name);
    put_output(w, "\n");
    add_name(w, w.part_names, name, pconv_warning::part_twice);
}

void write_size_line(qx_writer& w, const orcad_part& part)
{
    put_output(w, "      { Xsize\tYsize\tDevice/Package }\n");
    put_output(w, "\t");
    put_output(w, part.size.x);
    put_output(w, "\t");
    put_output(w, part.size.y);
    put_output(w, "\t");
    const int16_t devices = device_count(part);
    put_number(w, devices == 0 ? 1 : devices);
    put_output(w, "\n");
}

void write_ref_line(qx_writer& w, const orcad_part& part)
{
    if (!part.reference.empty()) {
        put_output(w, "\tREF\t");
        put_output(w, std::string_view(part.reference).substr(0, REFERENCE_LENGTH));
        put_output(w, "\n");
    } else if (device_count(part) == 0) {
        put_output(w, "\tREF\t-\n");
    }
}

void write_pin_heading(qx_writer& w, const orcad_part& part)
{
    const int16_t devices = device_count(part);
    const int columns = (devices == 0) ? 1 : devices;
    put_output(w, "      { Pos\t");
    put_repeated(w, "Pin\t", columns > 0 ? static_cast<size_t>(columns) : 0);
    put_output(w, "Type\tName }\n");
}

// Pin numbers the line does not have: each is written as 0 and reported like
// one. A part may have thousands of devices, so they go in runs; a run ends
// before the block fills, so a write that fails still comes after the same
// warnings as one number at a time would give.
void put_missing_numbers(qx_writer& w, size_t count)
{
    while (count > 0) {
        // Each number adds two bytes; the block stays below OUTPUT_BLOCK_BYTES.
        const size_t run = std::min(count, (OUTPUT_BLOCK_BYTES - 1 - w.block.held()) / 2);
        if (run == 0) {
            put_output(w, "\t");
            put_output(w, "0");
            report_warning(w.warnings, w.warning_line, pconv_warning::pin_number);
            --count;
            continue;
        }
        append_repeated(w.block, "\t0", run);
        report_warning_times(w.warnings, w.warning_line, pconv_warning::pin_number, run);
        count -= run;
    }
}

void drop_opening_quote(std::string& word)
{
    if (!word.empty() && word[0] == '\'') word.erase(0, 1);
}

void write_pin_line(qx_writer& w, const orcad_part& part, std::string_view line, int index, bool with_names)
{
    token_scan scan = start_scan(line);
    std::string word;

    // A pin line always has a first word: its class needs a letter.
    if (!next_token(scan, word)) word.clear();
    put_output(w, "\t");
    put_output(w, word);

    const int16_t devices = device_count(part);
    if (devices != 0) {
        int d = 0;
        for (; d < devices && next_token(scan, word); ++d) {
            remove_blanks(word);
            drop_opening_quote(word);
            put_output(w, "\t");
            put_output(w, word);
            if (decimal_int16(word) == 0) report_warning(w.warnings, w.warning_line, pconv_warning::pin_number);
        }
        // A missing pin number is written as 0 and reported like one.
        if (d < devices) put_missing_numbers(w, static_cast<size_t>(devices - d));
    } else {
        put_output(w, "\t");
        put_number(w, -(static_cast<long>(index) + 1));
    }

    bool dot = false, clock = false, shorted = false;
    bool have_name = false;
    std::string pin_name;
    while (next_token(scan, word)) {
        if (word[0] == '\'') {
            pin_name = word.substr(1);
            have_name = true;
            break;
        }
        if (same_ascii_nocase(word, "DOT"))
            dot = true;
        else if (same_ascii_nocase(word, "CLK"))
            clock = true;
        else if (same_ascii_nocase(word, "SHORT"))
            shorted = true;
    }
    if (shorted)
        put_output(w, "\tS");
    else if (dot && clock)
        put_output(w, "\tNC");
    else if (clock)
        put_output(w, "\tC");
    else if (dot)
        put_output(w, "\tN");
    else
        put_output(w, "\t-");

    if (with_names) {
        if (have_name) {
            remove_blanks(pin_name);
            move_backslashes(pin_name);
        } else {
            pin_name.assign(1, '-');   // a name the line does not have
        }
        put_output(w, "\t");
        put_output(w, pin_name);
    }
    put_output(w, "\n");
}

// The pattern a body's record names: its own rows first, then its BITMAP
// name, then its CONVERT name; empty for none.
std::string chosen_pattern(const orcad_part& part, const part_body& body, bool converted)
{
    if (!body.rows.empty()) return formed(part.names[0], PATTERN_NAME_LENGTH, converted);
    if (!body.bitmap_name.empty()) return formed(body.bitmap_name, PATTERN_NAME_LENGTH, false);
    if (!body.convert_name.empty()) return formed(body.convert_name, PATTERN_NAME_LENGTH, true);
    return std::string();
}

bool pins_carry_names(const part_body& body)
{
    return body.rows.empty() && body.bitmap_name.empty() && body.convert_name.empty();
}

void write_pattern_line(qx_writer& w, const orcad_part& part, const part_body& body, bool converted)
{
    const std::string pattern = chosen_pattern(part, body, converted);
    if (pattern.empty()) return;
    put_output(w, "\tPTN\t");
    put_output(w, pattern);
    put_output(w, "\n");
    if (!pattern_is_known(w, pattern)) report_warning(w.warnings, w.warning_line, pconv_warning::pattern_unknown);
}

void write_pins(qx_writer& w, const orcad_part& part, const part_body& body)
{
    const bool with_names = pins_carry_names(body);
    for (size_t i = 0; i < body.pins.size(); ++i)
        write_pin_line(w, part, body.pins[i], static_cast<int>(i), with_names);
}

// One part record: its name lines, size, reference and pattern lines, the
// pins, the end.
void write_record(qx_writer& w, const orcad_part& part, const part_body& body, bool converted)
{
    for (const std::string& name : part.names) write_part_name(w, formed(name, PART_NAME_LENGTH, converted));
    write_size_line(w, part);
    write_ref_line(w, part);
    write_pattern_line(w, part, body, converted);
    if (!body.pins.empty()) write_pin_heading(w, part);
    write_pins(w, part, body);
    put_output(w, "#DEFEND\n\n");
}

// Everything written so far to the file, which is flushed.
void push_output(qx_writer& w)
{
    if (!w.block.write_held() || end_stream(w.block.file(), stream_end::flush).failed) stop_writing(pconv_error::write);
}

// The heading, a part, the end: each as one step whose error is its result.
void put_heading(qx_writer& w)
{
    put_output(w, PCONV_HEADING);
    push_output(w);
}

void put_part(qx_writer& w, const orcad_part& part, int32_t line)
{
    if (part.names.empty()) return;
    w.warning_line = line;

    w.group = static_cast<int16_t>(w.group + 1);
    put_output(w, "{ Parts Library #");
    put_number(w, w.group);
    put_output(w, " }\n\n");

    if (!part.normal.rows.empty())
        write_pattern(w, part, formed(part.names[0], PATTERN_NAME_LENGTH, false), part.normal.rows);
    if (!part.converted.rows.empty())
        write_pattern(w, part, formed(part.names[0], PATTERN_NAME_LENGTH, true), part.converted.rows);

    write_record(w, part, part.normal, false);
    if (!part.converted.pins.empty()) write_record(w, part, part.converted, true);
}

}   // namespace

write_result write_heading(qx_writer& w)
{
    try {
        put_heading(w);
    } catch (const writing_stopped& stopped) {
        return stopped.error;
    }
    return std::nullopt;
}

write_result write_part(qx_writer& w, const orcad_part& part, int32_t line)
{
    try {
        put_part(w, part, line);
    } catch (const writing_stopped& stopped) {
        return stopped.error;
    }
    return std::nullopt;
}

write_result finish_output(qx_writer& w)
{
    try {
        push_output(w);
    } catch (const writing_stopped& stopped) {
        return stopped.error;
    }
    return std::nullopt;
}

void keep_written_output(qx_writer& w)
{
    w.block.write_held();
}

int part_name_count(const qx_writer& w)
{
    return static_cast<int>(w.part_names.folded.size());
}

int pattern_name_count(const qx_writer& w)
{
    return static_cast<int>(w.pattern_names.folded.size());
}

bool pattern_is_known(const qx_writer& w, const std::string& name)
{
    return w.pattern_names.folded.count(folded(name)) != 0;
}

void move_backslashes(std::string& text)
{
    size_t resume = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') continue;
        if (i > resume) std::swap(text[i - 1], text[i]);
        resume = i + 1;
    }
}

token_scan start_scan(std::string_view text)
{
    return token_scan{text, 0};
}

bool next_token(token_scan& scan, std::string& word)
{
    const std::string_view t = scan.text;
    size_t& p = scan.pos;
    while (p < t.size() && is_blank_or_tab(t[p])) ++p;
    if (p >= t.size()) return false;
    word.clear();
    if (t[p] == '\'') {
        word.push_back('\'');
        ++p;
        while (p < t.size()) {
            if (t[p] == '\'') {
                if (p + 1 < t.size() && t[p + 1] == '\'') {
                    word.push_back('\'');
                    p += 2;
                    continue;
                }
                ++p;   // the closing quote
                break;
            }
            word.push_back(t[p++]);
        }
    } else {
        while (p < t.size() && !is_blank_or_tab(t[p])) word.push_back(t[p++]);
    }
    return true;
}
