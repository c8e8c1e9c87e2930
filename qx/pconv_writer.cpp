// Writing one collected OrCAD part as QX library source in tab style: group
// comment, patterns, the normal part record and, when the converted body has
// pins, a second record whose names end in "I".
#include "pconv_writer.h"

#include <cstring>

#include "tool_frame.h"

static constexpr size_t OUT_BLOCK = 1 << 16;

static void write_block(converter& c)
{
    const size_t n = c.out_block.size();
    const bool written = n == 0 || std::fwrite(c.out_block.data(), 1, n, c.out) == n;
    c.out_block.clear();   // what could not be written is not tried again
    if (!written) fail_with_error(c, ERR_WRITE);
}

void put_output(converter& c, std::string_view text)
{
    for (;;) {
        const void* lf = std::memchr(text.data(), '\n', text.size());
        if (lf == nullptr) {
            c.out_block.append(text);
            break;
        }
        const size_t run = static_cast<size_t>(static_cast<const char*>(lf) - text.data());
        c.out_block.append(text.substr(0, run));
        c.out_block.append("\r\n", 2);
        text.remove_prefix(run + 1);
    }
    if (c.out_block.size() >= OUT_BLOCK) write_block(c);
}

void flush_output(converter& c)
{
    write_block(c);
    if (std::fflush(c.out) != 0 || std::ferror(c.out)) fail_with_error(c, ERR_WRITE);
}

void keep_written_output(converter& c)
{
    if (!c.out_block.empty()) std::fwrite(c.out_block.data(), 1, c.out_block.size(), c.out);
    c.out_block.clear();
}

static void put_number(converter& c, long value)
{
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%ld", value);
    put_output(c, std::string_view(buf, static_cast<size_t>(n)));
}

static void put_console(converter& c, std::string_view keyword, const std::string& name)
{
    std::fwrite(keyword.data(), 1, keyword.size(), c.console);
    std::fwrite(name.data(), 1, name.size(), c.console);
    std::fputc('\n', c.console);
}

static int16_t device_count(const converter& c)
{
    return decimal_int16(c.part.device_word);
}

// The name forms "%.8s", "%.7sI", "%.15s" and "%.14sI".
static std::string formed(const std::string& name, size_t keep, bool with_i)
{
    std::string f = name.substr(0, keep);
    if (with_i) f.push_back('I');
    return f;
}

static std::string fold_ascii(const std::string& name)
{
    std::string f = name;
    for (char& ch : f)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return f;
}

static void add_name(converter& c, name_table& table, const std::string& name, int twice_warning)
{
    std::string key = fold_ascii(name);
    if (table.folded.count(key) != 0) {
        report_warning(c, twice_warning);
        return;
    }
    if (table.folded.size() >= MAX_TABLE_NAMES) fail_with_error(c, ERR_TABLE_FULL);
    table.folded.insert(std::move(key));
}

void add_part_name(converter& c, const std::string& name)
{
    add_name(c, c.part_names, name, WARN_PART_TWICE);
}

void add_pattern_name(converter& c, const std::string& name)
{
    add_name(c, c.pattern_names, name, WARN_PATTERN_TWICE);
}

bool pattern_is_known(const converter& c, const std::string& name)
{
    return c.pattern_names.folded.count(fold_ascii(name)) != 0;
}

int part_name_count(const converter& c)
{
    return static_cast<int>(c.part_names.folded.size());
}

int pattern_name_count(const converter& c)
{
    return static_cast<int>(c.pattern_names.folded.size());
}

void write_pattern(converter& c, const std::string& name, const std::vector<std::string>& rows)
{
    const part_in_progress& p = c.part;
    put_console(c, "#PTN ", name);
    put_output(c, "      { Pattern\tXsize\tYsize }\n");
    put_output(c, "#PTN\t");
    put_output(c, name);
    put_output(c, "\t");
    put_output(c, p.x_word);
    put_output(c, "\t");
    put_output(c, p.y_word);
    put_output(c, "\n");

    // Ruler: the last digit of every column number 0 to 10 * X, the product
    // taken in 16 bits as the grid arithmetic always was.
    put_output(c, "       {");
    const int16_t last = static_cast<int16_t>(decimal_int16(p.x_word) * 10);
    if (last >= 0) {
        static constexpr char digits[] = "0123456789";
        std::string ruler;
        ruler.reserve(static_cast<size_t>(last) + 1);
        for (int i = 0; i <= last; ++i) ruler.push_back(digits[i % 10]);
        put_output(c, ruler);
    }
    put_output(c, "}\n");

    for (size_t i = 0; i < rows.size(); ++i) {
        put_output(c, "{");
        put_number(c, static_cast<long>(i));
        put_output(c, "}\t");
        put_output(c, rows[i]);
        put_output(c, "\n");
    }
    put_output(c, "#PTNEND\n\n");
    add_pattern_name(c, name);
}

void write_part_name(converter& c, const std::string& name)
{
    put_console(c, "#DEF ", name);
    put_output(c, "#DEF\t");
    put_output(c, name);
    put_output(c, "\n");
    add_part_name(c, name);
}

void write_size_line(converter& c)
{
    const part_in_progress& p = c.part;
    put_output(c, "      { Xsize\tYsize\tDevice/Package }\n");
    put_output(c, "\t");
    put_output(c, p.x_word);
    put_output(c, "\t");
    put_output(c, p.y_word);
    put_output(c, "\t");
    const int16_t devices = device_count(c);
    put_number(c, devices == 0 ? 1 : devices);
    put_output(c, "\n");
}

void write_ref_line(converter& c)
{
    const part_in_progress& p = c.part;
    if (!p.reference.empty()) {
        put_output(c, "\tREF\t");
        put_output(c, std::string_view(p.reference).substr(0, 5));
        put_output(c, "\n");
    } else if (device_count(c) == 0) {
        put_output(c, "\tREF\t-\n");
    }
}

void write_pin_heading(converter& c)
{
    const int16_t devices = device_count(c);
    const int columns = (devices == 0) ? 1 : devices;
    put_output(c, "      { Pos\t");
    for (int i = 0; i < columns; ++i) put_output(c, "Pin\t");
    put_output(c, "Type\tName }\n");
}

static void drop_opening_quote(std::string& word)
{
    if (!word.empty() && word[0] == '\'') word.erase(0, 1);
}

void write_pin_line(converter& c, std::string_view line, int index, bool with_names)
{
    token_scan scan = start_scan(line);
    std::string word;

    // A pin line always has a first word: its class needs a letter.
    if (!next_token(scan, word)) word.clear();
    put_output(c, "\t");
    put_output(c, word);

    const int16_t devices = device_count(c);
    if (devices != 0) {
        for (int d = 0; d < devices; ++d) {
            // A missing pin number is written as 0 and reported like one.
            if (next_token(scan, word)) {
                remove_blanks(word);
                drop_opening_quote(word);
            } else {
                word.assign(1, '0');
            }
            put_output(c, "\t");
            put_output(c, word);
            if (decimal_int16(word) == 0) report_warning(c, WARN_PIN_NUMBER);
        }
    } else {
        put_output(c, "\t");
        put_number(c, -(static_cast<long>(index) + 1));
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
        if (same_ascii_nocase(word, "DOT")) dot = true;
        else if (same_ascii_nocase(word, "CLK")) clock = true;
        else if (same_ascii_nocase(word, "SHORT")) shorted = true;
    }
    if (shorted) put_output(c, "\tS");
    else if (dot && clock) put_output(c, "\tNC");
    else if (clock) put_output(c, "\tC");
    else if (dot) put_output(c, "\tN");
    else put_output(c, "\t-");

    if (with_names) {
        if (have_name) {
            remove_blanks(pin_name);
            move_backslashes(pin_name);
        } else {
            pin_name.assign(1, '-');   // a name the line does not have
        }
        put_output(c, "\t");
        put_output(c, pin_name);
    }
    put_output(c, "\n");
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

// The pattern a body's record names: its own rows first, then its BITMAP
// name, then its CONVERT name; empty for none.
static std::string chosen_pattern(const part_in_progress& p, const part_body& body, bool converted)
{
    if (!body.rows.empty()) return formed(p.names[0], converted ? 7 : 8, converted);
    if (!body.bitmap_name.empty()) return formed(body.bitmap_name, 8, false);
    if (!body.convert_name.empty()) return formed(body.convert_name, 7, true);
    return std::string();
}

static bool pins_carry_names(const part_body& body)
{
    return body.rows.empty() && body.bitmap_name.empty() && body.convert_name.empty();
}

static void write_pattern_line(converter& c, const part_body& body, bool converted)
{
    const std::string pattern = chosen_pattern(c.part, body, converted);
    if (pattern.empty()) return;
    put_output(c, "\tPTN\t");
    put_output(c, pattern);
    put_output(c, "\n");
    if (!pattern_is_known(c, pattern)) report_warning(c, WARN_PATTERN_UNKNOWN);
}

static void write_pins(converter& c, const part_body& body)
{
    const bool with_names = pins_carry_names(body);
    for (size_t i = 0; i < body.pins.size(); ++i) write_pin_line(c, body.pins[i], static_cast<int>(i), with_names);
}

void emit_part(converter& c)
{
    const part_in_progress& p = c.part;
    if (p.names.empty()) return;

    c.group = static_cast<int16_t>(c.group + 1);
    put_output(c, "{ Parts Library #");
    put_number(c, c.group);
    put_output(c, " }\n\n");

    if (!p.normal.rows.empty()) write_pattern(c, formed(p.names[0], 8, false), p.normal.rows);
    if (!p.converted.rows.empty()) write_pattern(c, formed(p.names[0], 7, true), p.converted.rows);

    for (const std::string& name : p.names) write_part_name(c, formed(name, 15, false));
    write_size_line(c);
    write_ref_line(c);
    write_pattern_line(c, p.normal, false);
    if (!p.normal.pins.empty()) write_pin_heading(c);
    write_pins(c, p.normal);
    put_output(c, "#DEFEND\n\n");

    if (p.converted.pins.empty()) return;
    for (const std::string& name : p.names) write_part_name(c, formed(name, 14, true));
    write_size_line(c);
    write_ref_line(c);
    write_pattern_line(c, p.converted, true);
    write_pin_heading(c);
    write_pins(c, p.converted);
    put_output(c, "#DEFEND\n\n");
}
