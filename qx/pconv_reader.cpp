// Reading an OrCAD library source as DECOMP writes it: DOS text lines,
// comments in braces, a class per line by its first word, and the state
// machine that collects one part (names, reference, size words, two bodies).
#include "pconv_reader.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "pconv_text.h"
#include "pconv_writer.h"
#include "tool_frame.h"

void report_warning(converter& c, int number)
{
    print_console(c.messages, PCONV_WARNING_FORMAT, c.input_name.c_str(), static_cast<long>(c.line_number),
                  console_form(PCONV_WARNINGS[number], c.messages));
}

void fail_with_error(converter& c, int number)
{
    print_console(c.messages, PCONV_ERROR_FORMAT, console_form(PCONV_ERRORS[number], c.messages));
    end_program(number);
}

static bool fill_block(converter& c)
{
    if (c.in_block.empty()) c.in_block.resize(1 << 16);
    c.in_pos = 0;
    c.in_end = std::fread(c.in_block.data(), 1, c.in_block.size(), c.in);
    return c.in_end > 0;
}

bool read_source_line(converter& c, std::string& line)
{
    line.clear();
    while (!c.input_ended && line.size() < SOURCE_READ_MAX) {
        if (c.in_pos == c.in_end && !fill_block(c)) break;
        // Ordinary bytes go over in one piece, up to the read's limit.
        const char* block = c.in_block.data();
        const size_t limit = std::min(c.in_end, c.in_pos + (SOURCE_READ_MAX - line.size()));
        size_t k = c.in_pos;
        while (k < limit && block[k] != '\n' && block[k] != '\r' && block[k] != '\x1a') ++k;
        line.append(block + c.in_pos, k - c.in_pos);
        c.in_pos = k;
        if (k == limit) continue;
        const char ch = block[c.in_pos++];
        if (ch == '\x1a') {
            // DOS end of text: nothing after it is read, now or later.
            c.input_ended = true;
            break;
        }
        if (ch == '\n') {
            line.push_back('\n');
            break;
        }
        // A CR followed by an LF is one line feed; any other CR is kept.
        if (c.in_pos == c.in_end && !fill_block(c)) {
            line.push_back('\r');
            continue;
        }
        if (c.in_block[c.in_pos] == '\n') {
            ++c.in_pos;
            line.push_back('\n');
            break;
        }
        line.push_back('\r');
    }
    if (line.empty()) return false;
    c.line_number = static_cast<int32_t>(static_cast<uint32_t>(c.line_number) + 1u);
    return true;
}

void clean_line(converter& c, std::string& line)
{
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    } else if (line.size() >= SOURCE_READ_MAX) {
        // The read was cut at its limit; the rest comes as the next line.
        report_warning(c, WARN_LINE_TOO_LONG);
    }
    size_t from = 0;
    for (;;) {
        const size_t open = line.find('{', from);
        if (open == std::string::npos) break;
        const size_t close = line.find('}', open + 1);
        if (close == std::string::npos) {
            line.resize(open);
            break;
        }
        line.erase(open, close - open + 1);
        from = open;
    }
}

static bool is_white(unsigned char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

int classify_line(std::string_view line)
{
    static constexpr std::string_view keywords[] = {"PREFIX",  "VECTOR", "REFERENCE", "SHEETPATH",
                                                    "CONVERT", "BITMAP", "END"};
    size_t start = 0;
    while (start < line.size() && is_white(static_cast<unsigned char>(line[start]))) ++start;
    if (start == line.size()) return CLASS_OTHER;
    size_t end = start;
    while (end < line.size() && !is_white(static_cast<unsigned char>(line[end])) && end - start < 10) ++end;
    const std::string_view word = line.substr(start, end - start);
    // A word cut at 10 characters is longer than every keyword, so it never
    // matches one.
    for (size_t k = 0; k < std::size(keywords); ++k)
        if (same_ascii_nocase(word, keywords[k])) return CLASS_PREFIX + static_cast<int>(k);
    switch (word[0]) {
    case '\'':
        return CLASS_NAME;
    case '.':
    case '#':
        return CLASS_ROW;
    case 'L':
    case 'R':
    case 'B':
    case 'T':
        return CLASS_PIN;
    default:
        return (word[0] >= '0' && word[0] <= '9') ? CLASS_SIZE : CLASS_OTHER;
    }
}

std::string quoted_text(std::string_view line)
{
    const size_t open = line.find('\'');
    if (open == std::string_view::npos) return std::string();
    const size_t close = line.find('\'', open + 1);
    const size_t length = (close == std::string_view::npos) ? std::string_view::npos : close - open - 1;
    return std::string(line.substr(open + 1, length));
}

void remove_blanks(std::string& text)
{
    std::erase(text, ' ');
}

static bool is_blank_or_tab(char ch)
{
    return ch == ' ' || ch == '\t';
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

bool has_pwr_word(std::string_view line)
{
    size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && is_blank_or_tab(line[p])) ++p;
        const size_t start = p;
        while (p < line.size() && !is_blank_or_tab(line[p])) ++p;
        if (p > start && same_ascii_nocase(line.substr(start, p - start), "PWR")) return true;
    }
    return false;
}

static std::string name_of_line(std::string_view line)
{
    std::string name = quoted_text(line);
    remove_blanks(name);
    return name;
}

static void start_part(converter& c, std::string_view line)
{
    part_in_progress& p = c.part;
    // Swapping with empty containers hands the old part's memory back.
    std::vector<std::string>().swap(p.names);
    p.normal = part_body();
    p.converted = part_body();
    p.reference.clear();
    p.names.push_back(name_of_line(line));
}

static void add_name(converter& c, std::string_view line)
{
    if (c.part.names.size() >= MAX_PART_NAMES) {
        report_warning(c, WARN_NAMES_FULL);
        return;
    }
    c.part.names.push_back(name_of_line(line));
}

// Up to three words of at most 16 characters: the X, Y and device words. A
// longer run of characters is split, its rest being the next word.
static void read_size_words(converter& c, std::string_view line)
{
    part_in_progress& p = c.part;
    std::string* fields[3] = {&p.x_word, &p.y_word, &p.device_word};
    size_t pos = 0;
    for (std::string* field : fields) {
        while (pos < line.size() && is_white(static_cast<unsigned char>(line[pos]))) ++pos;
        if (pos == line.size()) break;
        const size_t start = pos;
        while (pos < line.size() && !is_white(static_cast<unsigned char>(line[pos])) && pos - start < SIZE_WORD_MAX)
            ++pos;
        field->assign(line.substr(start, pos - start));
    }
    if (same_ascii_nocase(p.device_word, "GRIDARRAY") || same_ascii_nocase(p.device_word, "IEEE"))
        p.device_word.assign(1, '1');
}

static void add_row(converter& c, part_body& body, std::string& line)
{
    if (body.rows.size() >= MAX_BODY_ROWS) {
        report_warning(c, WARN_ROWS_FULL);
        return;
    }
    for (char& ch : line)
        if (ch == '#') ch = '*';
    body.rows.push_back(std::move(line));
}

static void add_pin(converter& c, part_body& body, std::string& line)
{
    if (has_pwr_word(line)) return;   // power pins are left to the QX editor
    if (body.pins.size() >= MAX_BODY_PINS) {
        report_warning(c, WARN_PINS_FULL);
        return;
    }
    body.pins.push_back(std::move(line));
}

static void new_part(converter& c, std::string_view line)
{
    emit_part(c);
    start_part(c, line);
    c.state = STATE_HEADER;
}

static void apply_line(converter& c, int cls, std::string& line)
{
    part_in_progress& p = c.part;
    switch (c.state) {
    case STATE_PREAMBLE:
        if (cls == CLASS_PREFIX) {
            c.return_state = STATE_PREAMBLE;
            c.state = STATE_SKIPPING;
        } else if (cls == CLASS_NAME) {
            new_part(c, line);
        }
        break;
    case STATE_SKIPPING:
        if (cls == CLASS_END) c.state = c.return_state;
        break;
    case STATE_HEADER:
        if (cls == CLASS_REFERENCE) {
            p.reference = name_of_line(line);
        } else if (cls == CLASS_NAME) {
            add_name(c, line);
        } else if (cls == CLASS_SIZE) {
            read_size_words(c, line);
            c.state = STATE_NORMAL;
        }
        break;
    case STATE_NORMAL:
        switch (cls) {
        case CLASS_VECTOR:
            c.return_state = STATE_NORMAL;
            c.state = STATE_SKIPPING;
            break;
        case CLASS_CONVERT:
            // The first CONVERT line with a name only names the normal body;
            // any other switches to the converted body.
            if (p.normal.convert_name.empty()) {
                p.normal.convert_name = name_of_line(line);
                if (!p.normal.convert_name.empty()) break;
            }
            c.state = STATE_CONVERTED;
            break;
        case CLASS_BITMAP:
            p.normal.bitmap_name = name_of_line(line);
            break;
        case CLASS_ROW:
            add_row(c, p.normal, line);
            break;
        case CLASS_PIN:
            add_pin(c, p.normal, line);
            break;
        case CLASS_NAME:
            new_part(c, line);
            break;
        default:
            break;
        }
        break;
    case STATE_CONVERTED:
        switch (cls) {
        case CLASS_VECTOR:
            c.return_state = STATE_CONVERTED;
            c.state = STATE_SKIPPING;
            break;
        case CLASS_CONVERT:
            p.converted.convert_name = name_of_line(line);
            break;
        case CLASS_BITMAP:
            p.converted.bitmap_name = name_of_line(line);
            break;
        case CLASS_ROW:
            add_row(c, p.converted, line);
            break;
        case CLASS_PIN:
            add_pin(c, p.converted, line);
            break;
        case CLASS_NAME:
            new_part(c, line);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void take_line(converter& c, std::string& line)
{
    try {
        clean_line(c, line);
        apply_line(c, classify_line(line), line);
    } catch (const std::bad_alloc&) {
        fail_with_error(c, ERR_MEMORY);
    }
}

void finish_input(converter& c)
{
    try {
        emit_part(c);
    } catch (const std::bad_alloc&) {
        fail_with_error(c, ERR_MEMORY);
    }
}
