// Reading an OrCAD library source as DECOMP writes it: DOS text lines,
// comments in braces, a class per line by its first word, and the state
// machine that collects one part (names, reference, size words, two bodies).
#include "pconv_reader.h"

#include <algorithm>
#include <iterator>

#include "dos_name.h"

static constexpr size_t READ_BLOCK = 1 << 16;

static bool fill_block(source_reader& r)
{
    // Not cleared first: only what fread puts in is ever looked at.
    if (!r.block) r.block = std::make_unique_for_overwrite<char[]>(READ_BLOCK);
    r.block_pos = 0;
    r.block_end = std::fread(r.block.get(), 1, READ_BLOCK, r.in);
    return r.block_end > 0;
}

bool read_source_line(source_reader& r, std::string& line)
{
    line.clear();
    while (!r.input_ended && line.size() < SOURCE_READ_MAX) {
        if (r.block_pos == r.block_end && !fill_block(r)) break;
        // Ordinary bytes go over in one piece, up to the read's limit.
        const char* block = r.block.get();
        const size_t limit = std::min(r.block_end, r.block_pos + (SOURCE_READ_MAX - line.size()));
        size_t k = r.block_pos;
        while (k < limit && block[k] != '\n' && block[k] != '\r' && block[k] != '\x1a') ++k;
        line.append(block + r.block_pos, k - r.block_pos);
        r.block_pos = k;
        if (k == limit) continue;
        const char ch = block[r.block_pos++];
        if (ch == '\x1a') {
            // DOS end of text: nothing after it is read, now or later.
            r.input_ended = true;
            break;
        }
        if (ch == '\n') {
            line.push_back('\n');
            break;
        }
        // A CR followed by an LF is one line feed; any other CR is kept.
        if (r.block_pos == r.block_end && !fill_block(r)) {
            line.push_back('\r');
            continue;
        }
        if (r.block[r.block_pos] == '\n') {
            ++r.block_pos;
            line.push_back('\n');
            break;
        }
        line.push_back('\r');
    }
    if (line.empty()) return false;
    r.place.line_number = static_cast<int32_t>(static_cast<uint32_t>(r.place.line_number) + 1u);
    return true;
}

void clean_line(source_reader& r, std::string& line)
{
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    } else if (line.size() >= SOURCE_READ_MAX) {
        // The read was cut at its limit; the rest comes as the next line.
        report_warning(r.place, WARN_LINE_TOO_LONG);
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

static bool is_blank_or_tab(char ch)
{
    return ch == ' ' || ch == '\t';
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

static void add_name(source_reader& r, std::string_view line)
{
    if (r.part.names.size() >= MAX_PART_NAMES) {
        report_warning(r.place, WARN_NAMES_FULL);
        return;
    }
    r.part.names.push_back(name_of_line(line));
}

// Up to three words of at most 16 characters: the X, Y and device words. A
// longer run of characters is split, its rest being the next word.
static void read_size_words(orcad_part& p, std::string_view line)
{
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

static void add_row(source_reader& r, part_body& body, std::string& line)
{
    if (body.rows.size() >= MAX_BODY_ROWS) {
        report_warning(r.place, WARN_ROWS_FULL);
        return;
    }
    for (char& ch : line)
        if (ch == '#') ch = '*';
    body.rows.push_back(std::move(line));
}

static void add_pin(source_reader& r, part_body& body, std::string& line)
{
    if (has_pwr_word(line)) return;   // power pins are left to the QX editor
    if (body.pins.size() >= MAX_BODY_PINS) {
        report_warning(r.place, WARN_PINS_FULL);
        return;
    }
    body.pins.push_back(std::move(line));
}

// Empties a part in place: its names, rows and pin lines are released, the
// containers kept for the next part.
static void clear_part(orcad_part& p)
{
    p.names.clear();
    p.reference.clear();
    p.x_word.clear();
    p.y_word.clear();
    p.device_word.clear();
    for (part_body* body : {&p.normal, &p.converted}) {
        body->convert_name.clear();
        body->bitmap_name.clear();
        body->rows.clear();
        body->pins.clear();
    }
}

// Member by member, so that only the containers' pointers change hands.
static void swap_bodies(part_body& a, part_body& b)
{
    a.convert_name.swap(b.convert_name);
    a.bitmap_name.swap(b.bitmap_name);
    a.rows.swap(b.rows);
    a.pins.swap(b.pins);
}

// The part in progress goes to `finished`; the next one starts empty but for
// the size words, in the containers `finished` had.
static void hand_over(source_reader& r, orcad_part& finished)
{
    finished.names.swap(r.part.names);
    finished.reference.swap(r.part.reference);
    finished.x_word.swap(r.part.x_word);
    finished.y_word.swap(r.part.y_word);
    finished.device_word.swap(r.part.device_word);
    swap_bodies(finished.normal, r.part.normal);
    swap_bodies(finished.converted, r.part.converted);
    clear_part(r.part);
    r.part.x_word = finished.x_word;
    r.part.y_word = finished.y_word;
    r.part.device_word = finished.device_word;
}

// A name line outside the part header: the part in progress, if one was
// started, is finished and handed over; the line starts the next part.
static bool new_part(source_reader& r, std::string_view line, orcad_part& finished)
{
    const bool handed_over = !r.part.names.empty();
    if (handed_over) hand_over(r, finished);
    r.part.names.push_back(name_of_line(line));
    r.state = STATE_HEADER;
    return handed_over;
}

// A line of the normal or the converted body, which differ only in what a
// CONVERT line does.
static bool apply_body_line(source_reader& r, int cls, std::string& line, orcad_part& finished)
{
    part_body& body = (r.state == STATE_NORMAL) ? r.part.normal : r.part.converted;
    switch (cls) {
    case CLASS_VECTOR:
        r.return_state = r.state;
        r.state = STATE_SKIPPING;
        break;
    case CLASS_CONVERT:
        if (r.state == STATE_CONVERTED) {
            body.convert_name = name_of_line(line);
            break;
        }
        // The first CONVERT line with a name only names the normal body;
        // any other switches to the converted body.
        if (body.convert_name.empty()) {
            body.convert_name = name_of_line(line);
            if (!body.convert_name.empty()) break;
        }
        r.state = STATE_CONVERTED;
        break;
    case CLASS_BITMAP:
        body.bitmap_name = name_of_line(line);
        break;
    case CLASS_ROW:
        add_row(r, body, line);
        break;
    case CLASS_PIN:
        add_pin(r, body, line);
        break;
    case CLASS_NAME:
        return new_part(r, line, finished);
    default:
        break;
    }
    return false;
}

static bool apply_line(source_reader& r, int cls, std::string& line, orcad_part& finished)
{
    switch (r.state) {
    case STATE_PREAMBLE:
        if (cls == CLASS_PREFIX) {
            r.return_state = STATE_PREAMBLE;
            r.state = STATE_SKIPPING;
        } else if (cls == CLASS_NAME) {
            return new_part(r, line, finished);
        }
        break;
    case STATE_SKIPPING:
        if (cls == CLASS_END) r.state = r.return_state;
        break;
    case STATE_HEADER:
        if (cls == CLASS_REFERENCE) {
            r.part.reference = name_of_line(line);
        } else if (cls == CLASS_NAME) {
            add_name(r, line);
        } else if (cls == CLASS_SIZE) {
            read_size_words(r.part, line);
            r.state = STATE_NORMAL;
        }
        break;
    case STATE_NORMAL:
    case STATE_CONVERTED:
        return apply_body_line(r, cls, line, finished);
    default:
        break;
    }
    return false;
}

bool take_line(source_reader& r, std::string& line, orcad_part& finished)
{
    clean_line(r, line);
    return apply_line(r, classify_line(line), line, finished);
}

bool next_part(source_reader& r, orcad_part& part)
{
    clear_part(part);
    std::string line;
    while (read_source_line(r, line))
        if (take_line(r, line, part)) return true;
    // The end of the input finishes the part in progress, in whatever state.
    if (r.part.names.empty()) return false;
    hand_over(r, part);
    return true;
}
