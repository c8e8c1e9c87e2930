#include "interop.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "vek_file.h"

void interop_fail(const std::string& text)
{
    throw interop_error{text};
}

input_bytes::input_bytes(input_bytes&& other) noexcept
    : owned_(std::move(other.owned_)), map_(other.map_), map_size_(other.map_size_)
{
    other.map_ = nullptr;
    other.map_size_ = 0;
}

input_bytes& input_bytes::operator=(input_bytes&& other) noexcept
{
    if (this != &other) {
        if (map_ != nullptr) munmap(const_cast<unsigned char*>(map_), map_size_);
        owned_ = std::move(other.owned_);
        map_ = other.map_;
        map_size_ = other.map_size_;
        other.map_ = nullptr;
        other.map_size_ = 0;
    }
    return *this;
}

input_bytes::~input_bytes()
{
    if (map_ != nullptr) munmap(const_cast<unsigned char*>(map_), map_size_);
}

input_bytes input_bytes::mapped(const unsigned char* map, size_t size)
{
    input_bytes in;
    in.map_ = map;
    in.map_size_ = size;
    return in;
}

static size_t row_bytes_for(int width)
{
    return (static_cast<size_t>(width) + 7) / 8;
}

// ---- the command line ----------------------------------------------------

command_line parse_command_line(int argc, char** argv, const char* usage,
                                std::vector<option_spec>& options)
{
    const std::string usage_hint = std::string("; usage: ") + usage;
    command_line line;
    bool have_file = false;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
            if (have_file) interop_fail("too many arguments: '" + arg + "'" + usage_hint);
            line.file = arg;
            have_file = true;
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        const size_t start = arg.compare(0, 2, "--") == 0 ? 2 : 1;
        const size_t equals = arg.find('=', start);
        const std::string name = arg.substr(start, equals == std::string::npos ? std::string::npos : equals - start);

        // Any unambiguous prefix names an option, as with netpbm's tools.
        option_spec* match = nullptr;
        bool help = false;
        int matches = 0;
        if (!name.empty() && std::string("help").compare(0, name.size(), name) == 0) {
            help = true;
            ++matches;
        }
        for (option_spec& o : options) {
            if (!name.empty() && std::string(o.name).compare(0, name.size(), name) == 0) {
                match = &o;
                ++matches;
            }
        }
        if (matches == 0) interop_fail("unknown option '" + arg + "'" + usage_hint);
        if (matches > 1) interop_fail("ambiguous option '" + arg + "'" + usage_hint);
        if (help) {
            if (equals != std::string::npos) interop_fail("option '" + arg + "' takes no value" + usage_hint);
            line.help = true;
            continue;
        }
        if (!match->takes_value) {
            if (equals != std::string::npos) interop_fail("option '" + arg + "' takes no value" + usage_hint);
            match->seen = true;
            continue;
        }
        if (equals != std::string::npos) {
            match->value = arg.substr(equals + 1);
        } else {
            if (i + 1 >= argc) interop_fail("option '" + arg + "' needs a value" + usage_hint);
            match->value = argv[++i];
        }
        match->seen = true;
    }
    if (line.help) {
        std::printf("usage: %s\n", usage);
    }
    return line;
}

// ---- input and output ----------------------------------------------------

input_bytes read_whole_input(const std::string& file)
{
    const bool from_stdin = file == "-";
    const std::string shown = from_stdin ? std::string("standard input") : "'" + file + "'";
    const int fd = from_stdin ? 0 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) interop_fail("cannot open " + shown + ": " + std::strerror(errno));
    const auto fail_reading = [&](int e) {
        if (!from_stdin) close(fd);
        interop_fail("error reading " + shown + ": " + std::strerror(e));
    };

    // A regular file read from its start is mapped whole, pages filled in
    // at once; standard input redirected from a file counts too, unless
    // something has read from it before.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && lseek(fd, 0, SEEK_CUR) == 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            if (!from_stdin) close(fd);
            return input_bytes::mapped(static_cast<const unsigned char*>(map), size);
        }
    }

    std::vector<unsigned char> data(1 << 16);
    size_t size = 0;
    for (;;) {
        if (size == data.size()) data.resize(data.size() * 2);
        const ssize_t n = read(fd, data.data() + size, data.size() - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail_reading(errno);
        }
        if (n == 0) break;
        size += static_cast<size_t>(n);
    }
    if (!from_stdin) close(fd);
    data.resize(size);
    return input_bytes(std::move(data));
}

void put_bytes(FILE* out, const void* data, size_t size)
{
    if (size > 0 && std::fwrite(data, 1, size, out) != size) {
        interop_fail(std::string("cannot write the output: ") + std::strerror(errno));
    }
}

int run_converter(const char* name, int (*body)(int, char**), int argc, char** argv)
{
    try {
        const int code = body(argc, argv);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            interop_fail(std::string("cannot write the output: ") + std::strerror(errno));
        }
        return code;
    } catch (const interop_error& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.text.c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", name);
    }
    return 1;
}

// ---- PBM -----------------------------------------------------------------

static bool is_pbm_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reading position in a PBM file; a "#" starts a comment that runs to the
// next CR or LF.
struct pbm_cursor {
    const input_bytes& in;
    size_t pos = 0;

    bool at_end() const { return pos >= in.size(); }

    void skip_comment()
    {
        while (pos < in.size() && in[pos] != '\n' && in[pos] != '\r') ++pos;
    }

    void skip_space_and_comments()
    {
        while (pos < in.size()) {
            if (in[pos] == '#') {
                skip_comment();
            } else if (is_pbm_space(in[pos])) {
                ++pos;
            } else {
                break;
            }
        }
    }

    // A header number; anything above the VEK limit is only remembered as
    // too large, however many digits it has.
    int number(const char* what)
    {
        skip_space_and_comments();
        if (at_end()) interop_fail(std::string("truncated PBM header: the ") + what + " is missing");
        if (in[pos] < '0' || in[pos] > '9') {
            interop_fail(std::string("bad PBM header: the ") + what + " is not a number");
        }
        int value = 0;
        while (pos < in.size() && in[pos] >= '0' && in[pos] <= '9') {
            if (value <= INTEROP_MAX_SIZE) value = value * 10 + (in[pos] - '0');
            ++pos;
        }
        return value;
    }
};

static std::string byte_text(unsigned char c)
{
    char text[16];
    if (c > 0x20 && c < 0x7F) {
        std::snprintf(text, sizeof text, "'%c'", c);
    } else {
        std::snprintf(text, sizeof text, "byte 0x%02X", c);
    }
    return text;
}

static std::string size_text(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

picture parse_pbm(input_bytes input)
{
    if (input.empty()) interop_fail("empty input, not a PBM file");
    if (input.size() < 2 || input[0] != 'P' || (input[1] != '1' && input[1] != '4')) {
        interop_fail("not a PBM file (it does not begin with P1 or P4)");
    }
    const bool plain = input[1] == '1';
    pbm_cursor c{input, 2};
    const int width = c.number("width");
    const int height = c.number("height");
    if (width > INTEROP_MAX_SIZE || height > INTEROP_MAX_SIZE) {
        interop_fail("the PBM picture is " +
                     (width > INTEROP_MAX_SIZE ? std::string("wider") : std::string("higher")) +
                     " than 9999 dots, more than a VEK picture can hold");
    }
    if (width == 0 || height == 0) interop_fail("the PBM picture has no dots (" + size_text(width, height) + ")");

    picture pic;
    pic.width = width;
    pic.height = height;
    pic.row_bytes = row_bytes_for(width);

    if (!plain) {
        // One whitespace character (or a comment with its line end) parts
        // the height from the rows, which may begin with any byte at all.
        if (c.at_end()) interop_fail("truncated PBM file: no rows after the header");
        if (input[c.pos] == '#') {
            c.skip_comment();
            if (c.at_end()) interop_fail("truncated PBM file: no rows after the header");
            ++c.pos;
        } else if (is_pbm_space(input[c.pos])) {
            ++c.pos;
        } else {
            interop_fail("bad PBM header: " + byte_text(input[c.pos]) + " after the height");
        }
        const size_t have = input.size() - c.pos;
        if (have < pic.raster_bytes()) {
            interop_fail("truncated PBM file: " + size_text(width, height) + " dots need " +
                         std::to_string(pic.raster_bytes()) + " bytes of rows, only " + std::to_string(have) +
                         " are there");
        }
        pic.offset = c.pos;
        pic.source = std::move(input);
        return pic;
    }

    // Plain PBM: one "0" or "1" per dot, white space and comments anywhere.
    pic.built.assign(pic.raster_bytes(), 0);
    pic.rows_built = true;
    const size_t dots = static_cast<size_t>(width) * static_cast<size_t>(height);
    unsigned char* row = pic.built.data();
    int x = 0;
    for (size_t done = 0; done < dots; ++done) {
        c.skip_space_and_comments();
        if (c.at_end()) {
            interop_fail("truncated PBM file: the rows end after " + std::to_string(done) + " of " +
                         std::to_string(dots) + " dots");
        }
        const unsigned char d = input[c.pos++];
        if (d == '1') {
            row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        } else if (d != '0') {
            interop_fail("bad plain PBM rows: " + byte_text(d) + " where a 0 or 1 belongs");
        }
        if (++x == width) {
            x = 0;
            row += pic.row_bytes;
        }
    }
    return pic;
}

// The rows with the bits beyond the right edge cleared: as they are when a
// row has none, otherwise through a buffer of whole rows.
static void write_rows(FILE* out, const picture& pic)
{
    if (pic.width % 8 == 0 || pic.row_bytes == 0) {
        put_bytes(out, pic.rows(), pic.raster_bytes());
        return;
    }
    const unsigned char mask = VEK_END_MASK[pic.width % 8];
    const size_t rows_per_block = std::max<size_t>(1, (size_t{1} << 18) / pic.row_bytes);
    std::vector<unsigned char> block(rows_per_block * pic.row_bytes);
    for (size_t y = 0; y < static_cast<size_t>(pic.height); y += rows_per_block) {
        const size_t n = std::min(rows_per_block, static_cast<size_t>(pic.height) - y);
        std::memcpy(block.data(), pic.rows() + y * pic.row_bytes, n * pic.row_bytes);
        for (size_t i = 1; i <= n; ++i) block[i * pic.row_bytes - 1] &= mask;
        put_bytes(out, block.data(), n * pic.row_bytes);
    }
}

void write_pbm(FILE* out, const picture& pic)
{
    if (std::fprintf(out, "P4\n%d %d\n", pic.width, pic.height) < 0) {
        interop_fail(std::string("cannot write the output: ") + std::strerror(errno));
    }
    write_rows(out, pic);
}

// ---- VEK -----------------------------------------------------------------

// A size field as a writer leaves it: blanks, then one to four digits.
static bool size_field_well_formed(const unsigned char* field)
{
    int i = 0;
    while (i < 4 && field[i] == ' ') ++i;
    if (i == 4) return false;
    for (; i < 4; ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
    }
    return true;
}

picture parse_vek(input_bytes input)
{
    if (input.empty()) interop_fail("empty input, not a VEK file");
    if (input.size() < static_cast<size_t>(VEK_HEADER_BYTES)) {
        interop_fail("not a VEK file (shorter than the 32-byte header)");
    }
    if (!vek_magic_matches(input.data())) interop_fail("not a VEK file (no Vekrasterplane header)");
    if (!size_field_well_formed(input.data()) || input[4] != 'x' || !size_field_well_formed(input.data() + 5)) {
        interop_fail("bad VEK header: the size text is not two sizes from 0 to 9999");
    }
    const vek_size size = parse_vek_size(input.data());

    picture pic;
    pic.width = size.x;
    pic.height = size.y;
    pic.row_bytes = row_bytes_for(size.x);
    pic.offset = VEK_HEADER_BYTES;
    const size_t have = input.size() - VEK_HEADER_BYTES;
    if (have < pic.raster_bytes()) {
        interop_fail("truncated VEK file: " + size_text(pic.width, pic.height) + " dots need " +
                     std::to_string(pic.raster_bytes()) + " bytes of rows, only " + std::to_string(have) +
                     " are there");
    }
    pic.source = std::move(input);
    return pic;
}

void write_vek(FILE* out, const picture& pic)
{
    write_vek_header(out, static_cast<int16_t>(pic.width), static_cast<int16_t>(pic.height));
    if (std::ferror(out)) {
        interop_fail(std::string("cannot write the output: ") + std::strerror(errno));
    }
    write_rows(out, pic);
}
